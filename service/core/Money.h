#pragma once

// Amounts are integer fen everywhere; this is their one text form and its one strict reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prixolo::service {

// "12.34" from 1234 fen; "-0.05" from -5; two decimals always, no floating point on the way.
std::string YuanText(std::int64_t fen);
// The same text written at `out`, which has room for kLongestYuanText characters; returns the end.
inline constexpr std::size_t kLongestYuanText = 21;  // "-92233720368547758.08"
char* WriteYuanText(char* out, std::int64_t fen);

// The highest price taken as real: anything above is a misread page or a typing error.
constexpr std::int64_t kMaxPriceFen = 100'000'000'00;  // one hundred million yuan

enum class YuanTextStatus { Read, NotAnAmount, AboveHighestPrice };
struct YuanReading {
    YuanTextStatus status = YuanTextStatus::NotAnAmount;
    std::int64_t fen = 0;  // when read; 0 is read too
};
// The strict form a person types or a file carries: digits, then optionally a point and one or
// two digits ("1799", "1799.5", "007.10", "0.05"). No sign, space, separator, currency or
// exponent. Amounts above kMaxPriceFen, whatever their number of digits, are AboveHighestPrice.
// (Shop pages are read more loosely: service/collect/PriceText.h.)
YuanReading ReadYuanText(std::string_view text);

}  // namespace prixolo::service
