// The trend chart window with long price histories: from handing it a record's points to the
// chart painted, and one resize of the window with the chart painted again. Also the thinning of
// the points to a few per pixel column on its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointF>
#include <QWidget>

#include "lookup/PriceHistory.h"
#include "windows/PriceChartWindow.h"
#include "windows/PrixoloApplication.h"
#include "windows/chart/StepLine.h"

namespace {

// An hourly history wandering between about 50 and 150 yuan.
prixolo::ShownPriceHistory HistoryWithPoints(int count) {
    prixolo::ShownPriceHistory history;
    history.display = 1;
    history.priceLines = count;
    history.currentPrice = QStringLiteral("99.00");
    history.points.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const double amount = 100 + 40 * std::sin(index / 500.0) + (index * 7919 % 1000) / 100.0;
        history.points.push_back(
            {1500000000 + qint64{index} * 3600, amount, QString::number(amount, 'f', 2)});
    }
    return history;
}

// A main window for the chart window to belong to, and the chart window up on screen.
struct ChartOnScreen {
    QWidget mainWindow;
    prixolo::PriceChartWindow window{mainWindow};

    ChartOnScreen() {
        mainWindow.resize(653, 310);
        mainWindow.show();
        window.Present();
        QCoreApplication::processEvents();
    }
};

void ChartDrawn(benchmark::State& state) {
    const prixolo::ShownPriceHistory history = HistoryWithPoints(static_cast<int>(state.range(0)));
    ChartOnScreen screen;
    for (auto _ : state) {
        screen.window.ShowHistory(history);
        screen.window.repaint();  // drawn only once painted
    }
}

// As a click on the trend button opens it: a new window, the record's points, the first paint.
// The chart module is loaded before the first iteration.
void ChartWindowOpened(benchmark::State& state) {
    const prixolo::ShownPriceHistory history = HistoryWithPoints(static_cast<int>(state.range(0)));
    QWidget mainWindow;
    mainWindow.resize(653, 310);
    mainWindow.show();
    { prixolo::PriceChartWindow warmUp(mainWindow); }
    for (auto _ : state) {
        prixolo::PriceChartWindow window(mainWindow);
        window.ShowHistory(history);
        window.Present();
        window.repaint();
    }
}

void ChartResized(benchmark::State& state) {
    const prixolo::ShownPriceHistory history = HistoryWithPoints(static_cast<int>(state.range(0)));
    ChartOnScreen screen;
    screen.window.ShowHistory(history);
    QCoreApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        screen.window.resize(wide ? QSize(900, 560) : QSize(640, 400));
        QCoreApplication::sendPostedEvents();  // the layout, then the plot, follow the new size
        screen.window.repaint();
    }
}

void ThinToColumns(benchmark::State& state) {
    const prixolo::ShownPriceHistory history = HistoryWithPoints(static_cast<int>(state.range(0)));
    std::vector<QPointF> points;
    for (const prixolo::ChartPoint& point : history.points)
        points.emplace_back(static_cast<double>(point.seconds) * 1000, point.amount);
    for (auto _ : state) {
        benchmark::DoNotOptimize(prixolo::StepLine(prixolo::ReduceToColumns(points, 580)));
    }
}

BENCHMARK(ChartDrawn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChartWindowOpened)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChartResized)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThinToColumns)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    prixolo::PrixoloApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
