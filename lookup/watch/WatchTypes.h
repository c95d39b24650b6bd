#pragma once

// The watch list, alerts and the deal verdict as the price service's /api/v1/ sends them, as
// plain values. Prices stay the decimal strings the service writes ("1799.00"); an empty string
// is a price that is not known (null). PriceFen turns one into integer fen for arithmetic, so
// money is never a floating-point number.

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QVector>

namespace prixolo::watch {

struct DatedPrice {
    QString price;
    QDateTime at;  // UTC
};

struct PriceChange {
    QDateTime at;
    QString from;
    QString to;
};

// The verdict on the item's latest price cut.
struct Deal {
    std::optional<DatedPrice> lowest30d;
    std::optional<DatedPrice> highest30d;
    std::optional<DatedPrice> lowestEver;
    std::optional<PriceChange> lastCut;
    QString reference7d;
    QString realCut;
    bool raisedThenCut = false;
    QDateTime raisedAt;  // with raisedFrom and raisedTo, only when raisedThenCut
    QString raisedFrom;
    QString raisedTo;
};

struct WatchSettings {
    QString targetPrice;  // empty: no target
    std::optional<int> dropPercent;
    bool notifyRestock = false;
};

struct WatchEntry {
    QString key;  // "jd:100012345678"
    QString link;
    QString title;
    QString picture;
    QString price;  // empty: out of stock or unknown
    bool inStock = false;
    QString priceWhenWatched;
    QDateTime watchedAt;
    std::optional<DatedPrice> lowest;  // over the whole history
    std::optional<DatedPrice> highest;
    WatchSettings settings;
    QDateTime lastChecked;  // invalid: never
    // When the shopper's browser last showed the item to the browser helper; invalid: never.
    QDateTime seenInBrowser;
    QString status;        // "ok", "failing", "gone" or "shop_off"
    QString statusReason;  // why, when failing
    Deal deal;
};

// A one-time code that pairs the browser helper with the service.
struct PairingCode {
    QString code;
    QDateTime expiresAt;
};

// True for the items whose prices the browser helper reads while the shopper views them: the
// service does not collect Taobao and Tmall (a login wall), so their list entries say
// "浏览时更新" and when the shopper last viewed them.
bool UpdatedWhenViewed(const QString& key);

struct AlertEntry {
    std::int64_t id = 0;
    QDateTime at;
    QString key;
    QString title;
    QString link;
    QString kind;  // "below_target", "price_drop", "back_in_stock" or "lowest_ever"
    QString oldPrice;
    QString newPrice;
    bool shown = false;  // shown on this desktop already, by the service or a program
};

struct ItemPoint {
    QDateTime at;
    QString price;  // empty: out of stock from `at`
};

struct ItemDetail {
    QString key;
    QString link;
    QString title;
    QString picture;
    QString price;
    bool inStock = false;
    std::optional<DatedPrice> lowest;
    std::optional<DatedPrice> highest;
    QDateTime lastChecked;
    QDateTime seenInBrowser;
    QVector<ItemPoint> points;  // oldest first
    Deal deal;
};

// "1799.00" -> 179900; "12" and "12.5" are read too. Anything else (empty, a sign, letters,
// more than two decimals, beyond 10^13 fen) has no value.
std::optional<std::int64_t> PriceFen(const QString& price);
// 179900 -> "1799.00"; -5 -> "-0.05".
QString PriceText(std::int64_t fen);

}  // namespace prixolo::watch
