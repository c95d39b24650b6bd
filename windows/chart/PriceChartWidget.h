#pragma once

#include <vector>

#include <QChartView>
#include <QPointF>

#include "windows/PriceChartView.h"
#include "windows/chart/StepLine.h"

class QAbstractSeries;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace prixolo {

// The trend chart over Qt Charts: the price as a step line over time, thinned to a few points per
// pixel column and thinned again when the plot changes size, broken where the item was out of
// stock; the lowest point marked; a tool tip with the nearest point's moment and amount under
// the mouse.
class PriceChartWidget : public QChartView, public PriceChartView {
    Q_OBJECT

  public:
    explicit PriceChartWidget(QWidget* parent);

    QWidget& Widget() override { return *this; }
    void SetPoints(const std::vector<ChartPoint>& points) override;
    void SetDealMarks(const std::optional<DealMarks>& marks) override;
    void SetOutOfStock(const std::vector<OutOfStock>& stretches) override;

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    struct Sample {
        QPointF xy;  // x: milliseconds the time axis shows as the point's wall-clock moment
        qint64 seconds;
        QString amountText;
    };

    void FitLineToPlot();
    void SetRanges();
    void ShadeOutOfStock();

    std::vector<Sample> samples_;  // in time order
    std::vector<QPointF> xy_;      // the same, as plotted
    int columns_ = 0;              // plot width the line was thinned for

    QLineSeries* line_ = nullptr;
    QScatterSeries* lowest_ = nullptr;
    QScatterSeries* raise_ = nullptr;
    QScatterSeries* cut_ = nullptr;
    std::vector<OutOfStock> outOfStock_;
    std::vector<QAbstractSeries*> shades_;
    std::vector<LineGap> gaps_;            // the stretches out of stock, as plotted
    std::vector<QLineSeries*> extraRuns_;  // the line's runs after the first gap
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* amountAxis_ = nullptr;
};

}  // namespace prixolo
