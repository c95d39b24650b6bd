#pragma once

#include <utility>
#include <vector>

#include <QList>
#include <QPointF>

namespace prixolo {

// Thins points sorted by x for a plot `columns` pixels wide: of the points that fall into one
// pixel column it keeps the first, the lowest, the highest and the last, in their order, so the
// line drawn looks the same while no column holds more than four points. Fewer points than that
// come back unchanged.
std::vector<QPointF> ReduceToColumns(const std::vector<QPointF>& sorted, int columns);

// The step line through points sorted by x: each amount holds until the next point's moment.
// Points that repeat the amount before them add no corner.
QList<QPointF> StepLine(const std::vector<QPointF>& sorted);

// An x range [first, second] where the line has no value, e.g. while the item was out of stock.
using LineGap = std::pair<double, double>;

// Cuts a step line (only level and upright segments, sorted by x) where it runs through a gap:
// level segments lose the part inside, upright ones inside or at a gap's ends go, so the line
// ends where the gap begins and starts again at the first amount after it. Each run comes back
// on its own; a line that touches no gap comes back whole.
std::vector<QList<QPointF>> CutAtGaps(const QList<QPointF>& line, const std::vector<LineGap>& gaps);

}  // namespace prixolo
