#pragma once

// The record as the lookup reads it: by text markers, decoded as code page 936. Hence a pure
// ASCII body, every text as \u escapes, "Prices" last so that its list ends in "]}".

#include <chrono>
#include <cstdint>
#include <string>

#include "service/core/Money.h"
#include "service/store/Store.h"

namespace prixolo::service {

// What a Taobao or Tmall item without a point tells the user, as its title: those shops meet a
// server-side fetch with a login wall, so their prices come from the shopper's browser.
inline constexpr char kBrowserHelperHint[] =
    "尚无价格记录: 淘宝和天猫的价格由浏览器助手记录. 请在 Chrome 或 Edge 中安装 Prixolo 助手, "
    "打开此商品页一次, 再来查询";

// The record of an item for an asker `offset` away from UTC; "{}" when it has no point yet, but
// for a Taobao item with none the record of WriteBrowserHelperHint.
// Out-of-stock points are left out (the lookup would show them as a zero price), and so are
// points whose shifted time does not fit the lookup's signed 32-bit seconds (past 2038-01-19).
// No field is empty, which the lookup would misread: an item out of stock now has "【缺货】"
// before its title and its last known price, one never priced "--", one without a title or
// picture a stand-in for it.
std::string WriteRecord(const ItemRecord& record, std::chrono::seconds offset);

// A record whose title is kBrowserHelperHint, its price "--", no picture and no point.
std::string WriteBrowserHelperHint();

// The text as a JSON string body made only of \u escapes of its UTF-16 code units: the lookup cuts
// the title at every "\u" and reads each piece as one hexadecimal number, so plain characters
// between escapes would be misread. Invalid UTF-8 bytes become U+FFFD.
std::string EscapedText(const std::string& utf8);

// The URL with "/" as "\/"; bytes the lookup could misread (outside printable ASCII, '"', '\\')
// are percent-encoded.
std::string EscapedUrl(const std::string& url);

}  // namespace prixolo::service
