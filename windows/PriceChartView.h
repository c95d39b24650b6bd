#pragma once

#include <optional>
#include <vector>

#include "lookup/PriceHistory.h"

class QWidget;

namespace prixolo {

// Where the chart marks a rise that a cut followed: moments in wall-clock seconds as the
// points have them, amounts in yuan.
struct DealMarks {
    qint64 raisedAt = 0;
    double raisedTo = 0;
    qint64 cutAt = 0;
    double cutTo = 0;
};

// A stretch the item was out of stock, [from, to) in wall-clock seconds as the points have them.
struct OutOfStock {
    qint64 from = 0;
    qint64 to = 0;
};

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
    // Marks the rise (red) and the cut after it (green); no value takes the marks away.
    virtual void SetDealMarks(const std::optional<DealMarks>& marks) = 0;
    // Shades the stretches the item was out of stock, marked "缺货", and breaks the line there;
    // none takes them away.
    virtual void SetOutOfStock(const std::vector<OutOfStock>& stretches) = 0;
};

// The chart module's one entry: creates a chart inside parent, owned by it.
using CreatePriceChartViewFunction = PriceChartView* (*)(QWidget* parent);
constexpr const char* kCreatePriceChartViewSymbol = "prixolo_create_price_chart_view";

}  // namespace prixolo
