#include "windows/chart/PriceChartWidget.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include "pricing/LastReached.h"
#include "windows/chart/StepLine.h"

namespace prixolo {

namespace {

constexpr qint64 kSecondsPerDay = 24LL * 60 * 60;
constexpr qint64 kMsPerDay = kSecondsPerDay * 1000;

// The time axis shows local time; the price lines show the record's moments without time-zone
// shift. So a moment's wall-clock reading is placed where local time reads the same. Finding
// that takes the time-zone rules, which is slow, so it is done once per day of the record.
class AxisPlacement {
  public:
    double Ms(qint64 seconds) {
        const qint64 day =
            seconds >= 0 ? seconds / kSecondsPerDay : (seconds + 1) / kSecondsPerDay - 1;
        auto found = shiftOfDay_.find(day);
        if (found == shiftOfDay_.end()) {
            const QDateTime noon =
                QDateTime::fromSecsSinceEpoch(day * kSecondsPerDay + kSecondsPerDay / 2, Qt::UTC);
            const qint64 local =
                QDateTime(noon.date(), noon.time(), Qt::LocalTime).toMSecsSinceEpoch();
            found = shiftOfDay_.emplace(day, local - noon.toMSecsSinceEpoch()).first;
        }
        return static_cast<double>(seconds * 1000 + found->second);
    }

  private:
    std::unordered_map<qint64, qint64> shiftOfDay_;
};

QString MomentText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy年MM月dd日 hh:mm:ss"));
}

}  // namespace

PriceChartWidget::PriceChartWidget(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart();
    chart->legend()->hide();
    // Room on the right for half of the last date under the axis.
    chart->setMargins(QMargins(4, 4, 48, 4));

    line_ = new QLineSeries(chart);
    line_->setName(QStringLiteral("价格"));
    QPen pen(QColor(0x1f, 0x5f, 0xbf));
    pen.setWidth(2);
    line_->setPen(pen);
    lowest_ = new QScatterSeries(chart);
    lowest_->setName(QStringLiteral("最低价"));
    lowest_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    lowest_->setMarkerSize(9);
    lowest_->setColor(QColor(0xd0, 0x20, 0x20));
    lowest_->setBorderColor(Qt::white);
    // A rise that a cut followed: the rise red, the cut green, as shoppers here read them.
    raise_ = new QScatterSeries(chart);
    raise_->setName(QStringLiteral("涨价"));
    cut_ = new QScatterSeries(chart);
    cut_->setName(QStringLiteral("降价"));
    for (auto [series, colour] :
         {std::pair{raise_, QColor(0xd0, 0x10, 0x10)}, std::pair{cut_, QColor(0x10, 0x80, 0x20)}}) {
        series->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
        series->setMarkerSize(11);
        series->setColor(colour);
        series->setBorderColor(Qt::white);
    }
    chart->addSeries(line_);
    chart->addSeries(lowest_);
    chart->addSeries(raise_);
    chart->addSeries(cut_);

    timeAxis_ = new QDateTimeAxis(chart);
    timeAxis_->setFormat(QStringLiteral("yyyy年MM月dd日"));
    timeAxis_->setTickCount(4);
    amountAxis_ = new QValueAxis(chart);
    amountAxis_->setLabelFormat(QStringLiteral("%.2f"));
    amountAxis_->setTitleText(QStringLiteral("价格(元)"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(amountAxis_, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(timeAxis_);
        series->attachAxis(amountAxis_);
    }

    setChart(chart);
    // Whole amounts and dates: the axes would otherwise cut labels they find long to "307...".
    timeAxis_->setTruncateLabels(false);
    amountAxis_->setTruncateLabels(false);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("价格走势图"));
    connect(chart, &QChart::plotAreaChanged, this, [this] { FitLineToPlot(); });
}

void PriceChartWidget::SetPoints(const std::vector<ChartPoint>& points) {
    AxisPlacement placement;
    samples_.clear();
    samples_.reserve(points.size());
    for (const ChartPoint& point : points)
        samples_.push_back({QPointF(placement.Ms(point.seconds), point.amount), point.seconds,
                            point.amountText.trimmed()});
    // Records list their points oldest first, but nothing makes them; the line runs in time.
    std::stable_sort(samples_.begin(), samples_.end(),
                     [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    xy_.clear();
    xy_.reserve(samples_.size());
    for (const Sample& sample : samples_) xy_.push_back(sample.xy);

    // The lowest point is the one that last reached the lowest amount, as the summary names it.
    lowest_->clear();
    const auto lowest = pricing::LowestLastReached(
        samples_, [](const Sample& s) { return s.seconds; },
        [](const Sample& s) { return std::optional<double>(s.xy.y()); });
    if (lowest) lowest_->append(placement.Ms(lowest->at), lowest->price);

    SetRanges();
    ShadeOutOfStock();
}

void PriceChartWidget::SetDealMarks(const std::optional<DealMarks>& marks) {
    raise_->clear();
    cut_->clear();
    if (!marks) return;
    AxisPlacement placement;
    raise_->append(placement.Ms(marks->raisedAt), marks->raisedTo);
    cut_->append(placement.Ms(marks->cutAt), marks->cutTo);
}

void PriceChartWidget::SetOutOfStock(const std::vector<OutOfStock>& stretches) {
    outOfStock_ = stretches;
    ShadeOutOfStock();
}

void PriceChartWidget::ShadeOutOfStock() {
    for (QAbstractSeries* shade : shades_) {
        chart()->removeSeries(shade);
        delete shade;
    }
    shades_.clear();
    gaps_.clear();
    AxisPlacement placement;
    const double low = amountAxis_->min();
    const double high = amountAxis_->max();
    for (const OutOfStock& stretch : outOfStock_) {
        // A grey band over the whole height: no price was to be had then.
        auto* upper = new QLineSeries();
        auto* lower = new QLineSeries();
        const double from = placement.Ms(stretch.from);
        const double to = placement.Ms(stretch.to);
        upper->append(from, high);
        upper->append(to, high);
        lower->append(from, low);
        lower->append(to, low);
        auto* band = new QAreaSeries(upper, lower);
        upper->setParent(band);
        lower->setParent(band);
        band->setName(QStringLiteral("缺货"));
        band->setColor(QColor(0x90, 0x90, 0x90, 0x50));
        band->setBorderColor(Qt::transparent);
        chart()->addSeries(band);
        band->attachAxis(timeAxis_);
        band->attachAxis(amountAxis_);
        shades_.push_back(band);
        gaps_.emplace_back(from, to);
    }
    columns_ = 0;
    FitLineToPlot();
}

void PriceChartWidget::SetRanges() {
    if (xy_.empty()) {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now) - kMsPerDay),
                            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now)));
        amountAxis_->setRange(0, 1);
        return;
    }
    double left = xy_.front().x();
    double right = xy_.back().x();
    // A single moment spans the days around it, so each date is labelled once; otherwise a
    // little room on both sides keeps a marker on the first or the newest point whole.
    if (right - left < kMsPerDay) {
        left -= kMsPerDay;
        right += kMsPerDay;
    } else {
        const double room = std::max((right - left) * 0.03, kMsPerDay / 4.0);
        left -= room;
        right += room;
    }
    // No more ticks than days, so no date is labelled twice.
    const double days = (right - left) / kMsPerDay;
    timeAxis_->setTickCount(std::clamp(static_cast<int>(days) + 1, 2, 4));
    const auto [low, high] = std::minmax_element(
        xy_.begin(), xy_.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    // Room above and below, so the line and the marker do not touch the frame.
    const double pad = std::max((high->y() - low->y()) * 0.08, std::abs(high->y()) * 0.02 + 0.01);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(left)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(right)));
    amountAxis_->setRange(low->y() - pad, high->y() + pad);
    amountAxis_->applyNiceNumbers();  // round steps: 2000, 2200, ... rather than 1973, 2248.5, ...
}

void PriceChartWidget::FitLineToPlot() {
    const int columns = std::max(1, static_cast<int>(chart()->plotArea().width()));
    if (columns == columns_) return;
    columns_ = columns;
    // Out of stock the item had no price: the line breaks there and goes on in runs of its own,
    // each drawn like the first.
    std::vector<QList<QPointF>> runs = CutAtGaps(StepLine(ReduceToColumns(xy_, columns)), gaps_);
    line_->replace(runs.empty() ? QList<QPointF>() : runs.front());
    for (QLineSeries* extra : extraRuns_) {
        chart()->removeSeries(extra);
        delete extra;
    }
    extraRuns_.clear();
    for (std::size_t index = 1; index < runs.size(); ++index) {
        auto* run = new QLineSeries();
        run->setName(line_->name());
        run->setPen(line_->pen());
        run->replace(runs[index]);
        chart()->addSeries(run);
        run->attachAxis(timeAxis_);
        run->attachAxis(amountAxis_);
        extraRuns_.push_back(run);
    }
}

void PriceChartWidget::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    if (samples_.empty() || !chart()->plotArea().contains(event->position())) {
        QToolTip::hideText();
        return;
    }
    const double x = chart()->mapToValue(event->position(), line_).x();
    auto next = std::lower_bound(samples_.begin(), samples_.end(), x,
                                 [](const Sample& s, double value) { return s.xy.x() < value; });
    if (next == samples_.end() ||
        (next != samples_.begin() && x - std::prev(next)->xy.x() < next->xy.x() - x))
        --next;
    QToolTip::showText(
        event->globalPosition().toPoint(),
        MomentText(next->seconds) + QLatin1Char('\n') + next->amountText + QChar(u'元'), this);
}

}  // namespace prixolo

// The module's entry, looked up by name when the chart window first opens.
extern "C" Q_DECL_EXPORT prixolo::PriceChartView* prixolo_create_price_chart_view(QWidget* parent) {
    return new prixolo::PriceChartWidget(parent);
}
