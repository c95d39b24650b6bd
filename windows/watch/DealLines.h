#pragma once

// The deal verdict as the chart window's second and third summary lines:
//   历史最低价:{price}元({date}) 近30天最低价:{price}元 降价前7天最低价:{price}元
//   先涨后降:{raised_at}从{raised_from}元涨到{raised_to}元,{cut_at}降到{to}元
// dates as yyyy年mm月dd日 in local time; a value the service does not know reads "暂无".

#include "lookup/watch/WatchTypes.h"
#include "windows/WatchDesk.h"

namespace prixolo::watch {

DealView DealViewOf(const Deal& deal);
// The stretches without a price in the item's points (oldest first), the last one up to `now`.
std::vector<OutOfStock> OutOfStockStretches(const QVector<ItemPoint>& points, const QDateTime& now);

// A moment as the chart's points count it: the local wall-clock time read as UTC seconds.
qint64 WallClockSeconds(const QDateTime& at);

}  // namespace prixolo::watch
