#pragma once

// The program's view of the shops table (service/shops/Shops.h): the same rows, read with
// QString, and the main window's indicator of each shop.

#include <QString>
#include <array>

#include "lookup/HostSettings.h"
#include "lookup/ShopIndicator.h"
#include "service/shops/Shops.h"
#include "service/shops/UserLinkReading.h"

namespace prixolo {

using service::kPriceQueryPath;
using service::kShops;
using service::Shop;
using service::ShopEntry;
using service::ShopRow;

// The main window's indicator the lookup checks for a shop's link, by shop.
constexpr ShopIndicator IndicatorOf(Shop shop) {
    constexpr std::array<ShopIndicator, 5> kIndicators = {
        ShopIndicator::TaobaoTmall, ShopIndicator::Jd, ShopIndicator::Dangdang,
        ShopIndicator::AmazonCn, ShopIndicator::Suning};
    return kIndicators[static_cast<std::size_t>(shop)];
}

// The query link for an item: the row's form filled in.
QString QueryLinkOf(const ShopEntry& row, const HostSettings& hosts, const QString& id,
                    const QString& shopCode = QString());

// What the lookup makes of a pasted (lower-cased) link for one shop.
using UserLinkMatch = service::BasicUserLinkMatch<QString>;
UserLinkMatch MatchUserLink(const ShopEntry& row, const QString& link, const HostSettings& hosts);

}  // namespace prixolo
