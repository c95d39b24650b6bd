#include "service/store/ShopColumn.h"

namespace prixolo::service {

namespace {

struct ShopNameEntry {
    Shop shop;
    const char* name;
};

constexpr ShopNameEntry kShopNames[] = {{Shop::Taobao, "taobao"},
                                        {Shop::Jd, "jd"},
                                        {Shop::Dangdang, "dangdang"},
                                        {Shop::Amazon, "amazon"},
                                        {Shop::Suning, "suning"}};

}  // namespace

std::string ShopColumn(Shop shop) {
    for (const ShopNameEntry& entry : kShopNames) {
        if (entry.shop == shop) return entry.name;
    }
    return "unknown";
}

std::optional<Shop> ShopFromColumn(const std::string& text) {
    for (const ShopNameEntry& entry : kShopNames) {
        if (text == entry.name) return entry.shop;
    }
    return std::nullopt;
}

}  // namespace prixolo::service
