#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace prixolo {

// One price point that can be drawn: its moment (seconds since 1970 on the same wall clock as
// the price lines, no time-zone shift) and its amount as a number and as the record wrote it.
struct ChartPoint {
    qint64 seconds = 0;
    double amount = 0;
    QString amountText;
};

// What the latest record display showed of the price history, for the trend chart.
struct ShownPriceHistory {
    // Counts the record displays, so that a window can tell a new one from the one it showed.
    quint64 display = 0;
    // Dated price lines shown, whatever their amounts.
    int priceLines = 0;
    // The current price as the price box caption shows it.
    QString currentPrice;
    // The points whose amount is a plain number, in record order.
    std::vector<ChartPoint> points;
};

// The history from `fromSeconds` on: the points at or after it, led by the price in effect then
// (the last earlier point, moved to `fromSeconds`), so a period that saw no change still shows
// its price. The rest is kept as it is.
ShownPriceHistory HistorySince(const ShownPriceHistory& history, qint64 fromSeconds);

// The amount as a number when it is written as a plain decimal number (an optional sign, digits
// with an optional fraction, blanks around allowed); nothing for anything else, such as an
// amount in quotes.
std::optional<double> PlainAmount(const QString& text);

// The line under the trend chart:
// "最低价:{min}元({date}) 最高价:{max}元({date}) 当前价:{current}元", each {date} the day
// ("yyyy年mm月dd日") the amount was last reached (pricing/LastReached.h: the start of the latest
// run of points at it). Without points it says there is none.
QString PriceSummaryLine(const ShownPriceHistory& history);

}  // namespace prixolo
