#include <algorithm>

#include <QScopeGuard>

#include "lookup/AsciiCase.h"
#include "lookup/PriceLookup.h"
#include "lookup/Shops.h"
#include "lookup/UrlText.h"

namespace prixolo {
namespace {

const QString kNoItemId = QStringLiteral("未搜索到商品ID哦,请查看是否是商品链接");
const QString kWrongLink = QStringLiteral("链接错误,请检查链接");
const QString kEmptyLink = QStringLiteral("请填写商品链接!");

}  // namespace

QString PriceQueryStamp(const QDateTime& localNow) {
    // Not a bug: the service expects the local wall-clock time counted as though it were UTC,
    // in whole seconds followed by the three digits "839" (not milliseconds). Keep both.
    const QDateTime wallClockAsUtc(localNow.date(), localNow.time(), Qt::UTC);
    return QString::number(wallClockAsUtc.toSecsSinceEpoch()) + QStringLiteral("839");
}

void PriceLookup::LookUp() {
    if (BeginLookUp()) LookUpLink();
}

bool PriceLookup::BeginLookUp() {
    display_.UncheckAllIndicators();
    if (!display_.LinkText().isEmpty()) return true;
    display_.ShowMessage(kEmptyLink);
    return false;
}

void PriceLookup::LookUpLink() {
    state_.http = NewClient();
    // A display releases the client itself; this covers lookups that ran none, and an exception
    // on the way out.
    const auto releaseClient = qScopeGuard([this] { state_.http.reset(); });

    display_.SetLinkText(AsciiLowerCase(display_.LinkText()));

    const auto query = [this](const QString& shopLink) {
        // The display released the previous query's client, so later queries of a link that
        // matches several shops get a fresh one.
        if (!state_.http) state_.http = NewClient();
        const QString url = QStringLiteral("http://") + hosts_.PriceServiceHost +
                            QLatin1String(kPriceQueryPath) +
                            QStringLiteral("?group=items,prices&link=") + shopLink +
                            QStringLiteral("&_=") + PriceQueryStamp(clock_());
        QueryReply reply;
        BeforeNetwork();
        reply.fetchFailed = FetchUrlText(*state_.http, url, TextEncoding::Gbk, reply.text,
                                         limits_) == TextFetch::Failed;
        state_.latestReply = reply;
        ShowRecord(reply);
    };

    // Every shop whose link form matches is queried, in the table's order.
    for (const ShopEntry& shop : kShops) {
        const UserLinkMatch match = MatchUserLink(shop, display_.LinkText(), hosts_);
        if (!match.matched) continue;
        display_.CheckIndicator(IndicatorOf(shop.shop));
        if (match.cutsId) state_.id = match.id;
        if (!match.idFits) {
            display_.ShowMessage(kNoItemId);
            return;
        }
        query(match.queryLink);
    }

    const bool anyChecked = std::any_of(
        kShopIndicators.begin(), kShopIndicators.end(),
        [this](ShopIndicator indicator) { return display_.IsIndicatorChecked(indicator); });
    if (!anyChecked) display_.ShowMessage(kWrongLink);
}

}  // namespace prixolo
