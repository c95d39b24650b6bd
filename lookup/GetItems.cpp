#include <QDateTime>

#include "AsciiCase.h"
#include "MoKuaiPas.h"
#include "PriceLookup.h"

namespace {

const QString kNoItemId = QStringLiteral("未搜索到商品ID哦,请查看是否是商品链接");
const QString kWrongLink = QStringLiteral("链接错误,请检查链接");
const QString kEmptyLink = QStringLiteral("请填写商品链接!");

constexpr int kShortestTaobaoId = 5;
constexpr int kLongestTaobaoId = 15;
constexpr int kGbkMode = 2;

// Releases the lookup's client when the lookup ends, whichever way it ends. A display releases
// it itself; this covers lookups that ran none (and an exception on the way out).
class HttpReleaser {
  public:
    explicit HttpReleaser(MainWindowState& state) : state_(state) {}
    ~HttpReleaser() { state_.Http.reset(); }
    HttpReleaser(const HttpReleaser&) = delete;
    HttpReleaser& operator=(const HttpReleaser&) = delete;

  private:
    MainWindowState& state_;
};

}  // namespace

QString PriceQueryStamp() {
    // The service expects the local wall-clock time counted as though it were UTC.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime wallClockAsUtc(now.date(), now.time(), Qt::UTC);
    return QString::number(wallClockAsUtc.toSecsSinceEpoch()) + QStringLiteral("839");
}

void PriceLookup::Button1Click() {
    display_.UncheckAllIndicators();
    if (display_.LinkText().isEmpty()) {
        display_.ShowMessage(kEmptyLink);
        return;
    }
    GetItems();
}

void PriceLookup::GetItems() {
    state_.Http = std::make_unique<HttpClient>();
    HttpReleaser releaser(state_);

    display_.SetLinkText(AsciiLowerCase(display_.LinkText()));

    const auto query = [this](const QString& shopLink) {
        // The display released the previous query's client, so later queries of a link that
        // matches several shops get a fresh one.
        if (!state_.Http) state_.Http = std::make_unique<HttpClient>();
        const QString url = QStringLiteral("http://") + hosts_.PriceServiceHost +
                            QStringLiteral("/ext/productLinkSearch?group=items,prices&link=") +
                            shopLink + QStringLiteral("&_=") + PriceQueryStamp();
        QString result;
        state_.StrIsFetchError = GetUrlText(*state_.Http, url, kGbkMode, result, limits_);
        state_.Str = result;
        GetTAOBAO();
    };

    if (display_.LinkText().contains(hosts_.TmallDomain) ||
        display_.LinkText().contains(hosts_.TaobaoDomain)) {
        display_.CheckIndicator(1);
        state_.id = TextBetween(display_.LinkText(), QStringLiteral("id="), QStringLiteral("&"));
        if (state_.id.size() < kShortestTaobaoId || state_.id.size() > kLongestTaobaoId) {
            display_.ShowMessage(kNoItemId);
            return;
        }
        query(QStringLiteral("http://") + hosts_.TaobaoItemHost + QStringLiteral("/item.htm?id=") +
              state_.id);
    }

    const QString jdPrefix = QStringLiteral("http://") + hosts_.JdItemHost;
    if (display_.LinkText().startsWith(jdPrefix)) {
        display_.CheckIndicator(2);
        state_.id =
            TextBetween(display_.LinkText(), jdPrefix + QLatin1Char('/'), QStringLiteral(".html"));
        query(jdPrefix + QLatin1Char('/') + state_.id + QStringLiteral(".html"));
    }

    const QString dangdangPrefix = QStringLiteral("http://") + hosts_.DangdangProductHost;
    if (display_.LinkText().startsWith(dangdangPrefix)) {
        display_.CheckIndicator(3);
        state_.id = TextBetween(display_.LinkText(), dangdangPrefix + QLatin1Char('/'),
                                QStringLiteral(".html"));
        query(dangdangPrefix + QLatin1Char('/') + state_.id + QStringLiteral(".html"));
    }

    if (display_.LinkText().startsWith(QStringLiteral("http://") + hosts_.AmazonCnHost)) {
        display_.CheckIndicator(4);
        state_.id = AsciiUpperCase(
            TextBetween(display_.LinkText(), QStringLiteral("/dp/"), QStringLiteral("/")));
        query(QStringLiteral("http%3A%2F%2F") + hosts_.AmazonCnHost + QStringLiteral("%2Fdp%2F") +
              state_.id);
    }

    if (display_.LinkText().contains(hosts_.SuningDomain)) {
        display_.CheckIndicator(5);
        query(display_.LinkText());
    }

    bool anyChecked = false;
    for (int indicator = 1; indicator <= 5; ++indicator)
        anyChecked = anyChecked || display_.IsIndicatorChecked(indicator);
    if (!anyChecked) display_.ShowMessage(kWrongLink);
}
