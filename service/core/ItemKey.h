#pragma once

// What names an item: its shop and its reference there, and the text form the store keys it by.

#include <optional>
#include <string>

#include "service/shops/Shops.h"

namespace prixolo::service {

// What identifies an item at its shop. Every template placeholder is filled from here: {id} from
// id, {shop_code} from shopCode (Suning's seller code; empty elsewhere).
struct ItemRef {
    Shop shop = Shop::Jd;
    std::string id;
    std::string shopCode;
};

// The canonical identity of an item: its shop and its reference there.
struct ItemKey {
    ItemRef ref;
    // "jd:100012345678", "suning:0000000000/12345678": unique per item, used as the store's key.
    std::string Text() const;
};

// The key of its text form ("jd:100012345678", "suning:0000000000/12345678"), or nothing when
// the shop is unknown, a part is empty or not letters and digits, or the shop code is missing
// for a shop whose items need one (or present for one whose do not).
std::optional<ItemKey> ItemKeyFromText(const std::string& text);

// The shop's key in the shops table ("jd"): the rules file's section, the store's shop column.
std::string ShopName(Shop shop);
std::optional<Shop> ShopFromName(const std::string& key);

}  // namespace prixolo::service
