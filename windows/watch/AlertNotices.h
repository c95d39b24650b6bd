#pragma once

// New alerts as the tray shows them: up to three one by one, more as one summary, so a burst
// after a night of price cuts does not bury the desktop in messages.

#include <QString>
#include <QVector>

#include "lookup/watch/WatchTypes.h"

namespace prixolo::watch {

struct TrayNotice {
    QString title;
    QString text;
    QString key;               // the item to select in the watch list; empty for a summary
    std::int64_t alertId = 0;  // the alert told; 0 for a summary
};

inline constexpr int kNoticesShownOneByOne = 3;

// The alerts in the order given; an empty list gives no notices.
QVector<TrayNotice> TrayNoticesFor(const QVector<AlertEntry>& alerts);

// "降价了:1899.00元 → 1799.00元"-style text of one alert, as the service's own messages read.
QString AlertText(const AlertEntry& alert);
// What happened: "已降到目标价", "降价了", "到货了", "创历史最低价", "价格有变".
QString AlertKindText(const AlertEntry& alert);
// "1899.00元 → 1799.00元", or "现价1799.00元" without an old price.
QString AlertPriceMove(const AlertEntry& alert);

}  // namespace prixolo::watch
