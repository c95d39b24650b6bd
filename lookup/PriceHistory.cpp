#include "lookup/PriceHistory.h"

#include <QDateTime>

#include "pricing/LastReached.h"

namespace prixolo {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "yyyy年mm月dd日" of the moment, read without time-zone shift as the price lines are.
QString DayText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .date()
        .toString(QStringLiteral("yyyy年MM月dd日"));
}

// The amount as the summary writes it: as the record wrote it, without the blanks around it.
QString AmountText(const ChartPoint& point) { return point.amountText.trimmed(); }

}  // namespace

std::optional<double> PlainAmount(const QString& text) {
    const QString number = text.trimmed();
    qsizetype at = 0;
    if (at < number.size() && (number[at] == u'+' || number[at] == u'-')) ++at;
    qsizetype digits = 0;
    for (; at < number.size() && IsDigit(number[at]); ++at) ++digits;
    if (at < number.size() && number[at] == u'.') {
        ++at;
        for (; at < number.size() && IsDigit(number[at]); ++at) ++digits;
    }
    if (digits == 0 || at != number.size()) return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

ShownPriceHistory HistorySince(const ShownPriceHistory& history, qint64 fromSeconds) {
    ShownPriceHistory since = history;
    since.points.clear();
    const ChartPoint* inEffect = nullptr;
    for (const ChartPoint& point : history.points) {
        if (point.seconds >= fromSeconds) {
            since.points.push_back(point);
        } else if (!inEffect || point.seconds >= inEffect->seconds) {
            inEffect = &point;
        }
    }
    if (inEffect) {
        ChartPoint start = *inEffect;
        start.seconds = fromSeconds;
        since.points.insert(since.points.begin(), start);
    }
    return since;
}

QString PriceSummaryLine(const ShownPriceHistory& history) {
    if (history.points.empty())
        return QStringLiteral("暂无可画的价格点 当前价:%1元").arg(history.currentPrice);
    // The points are the record's, all with a price; each extreme is the point that last reached
    // it, so its text is the record's own.
    const auto timeOf = [](const ChartPoint& point) { return &point; };
    const auto priceOf = [](const ChartPoint& point) {
        return std::optional<double>(point.amount);
    };
    const ChartPoint& lowest = *pricing::LowestLastReached(history.points, timeOf, priceOf)->at;
    const ChartPoint& highest = *pricing::HighestLastReached(history.points, timeOf, priceOf)->at;
    return QStringLiteral("最低价:%1元(%2) 最高价:%3元(%4) 当前价:%5元")
        .arg(AmountText(lowest), DayText(lowest.seconds), AmountText(highest),
             DayText(highest.seconds), history.currentPrice);
}

}  // namespace prixolo
