#pragma once

#include <vector>

#include "lookup/PriceHistory.h"

class QWidget;

namespace prixolo {

// The trend chart, seen without the chart library's own types, so that the library is loaded
// only when the chart window first opens.
class PriceChartView {
  public:
    virtual ~PriceChartView() = default;

    // The chart's widget, a child of the parent it was created for, which owns it.
    virtual QWidget& Widget() = 0;
    // Draws the points as a step line over time, amount upwards, the lowest point marked.
    // Hovering shows the nearest point's moment and amount. No points: an empty chart.
    virtual void SetPoints(const std::vector<ChartPoint>& points) = 0;
};

// The chart module's one entry: creates a chart inside parent, owned by it.
using CreatePriceChartViewFunction = PriceChartView* (*)(QWidget* parent);
constexpr const char* kCreatePriceChartViewSymbol = "prixolo_create_price_chart_view";

}  // namespace prixolo
