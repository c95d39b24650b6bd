#pragma once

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

}  // namespace prixolo
