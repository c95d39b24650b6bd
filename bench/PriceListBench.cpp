// The record display with the real main window's price list: time per price point for long
// price histories, up to the lines being painted.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "lookup/HostSettings.h"
#include "lookup/QueryReply.h"
#include "windows/MainWindow.h"
#include "windows/PrixoloApplication.h"

namespace prixolo {
namespace {

QString RecordWithPoints(int points) {
    QString history;
    history.reserve(points * 16);
    for (int point = 0; point < points; ++point) {
        if (point > 0) history += QLatin1Char(',');
        history += QStringLiteral("[%1,%2.00]").arg(1500000000 + point * 60).arg(100 + point % 50);
    }
    return QStringLiteral(R"({"Title":"\u5c0f\u7c73","Price":"99.00","Prices":[)") + history +
           QStringLiteral(R"(]},"LargeImageUrl":"","Other":1})");
}

void ShowRecordOnMainWindow(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const QueryReply reply{RecordWithPoints(points)};
    QTemporaryDir pictures;
    MainWindow form(CompiledHostSettings(), pictures.path());
    form.show();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        form.State().http = std::make_unique<HttpClient>();
        form.ShowRecord(reply);
        form.repaint();  // the lines are on screen only once painted
    }
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(points),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A field of /proc/self/status in KiB, e.g. "VmHWM:", the peak resident set.
double StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    double kib = 0;
    while (status >> name) {
        if (name == field) {
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Sets the peak resident set back to the present one, so that the next peak is this run's.
void ResetPeakResidentSet() { std::ofstream("/proc/self/clear_refs") << "5"; }

// How far the peak resident memory climbs above the shown, empty window while one record is
// shown and painted: the record text, the price lines on their way and in the list, the kept
// points. The record text is made before the peak is reset, as a reply arrives before it is shown.
void PeakMemoryOfShowingRecord(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    QTemporaryDir pictures;
    double growthMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<MainWindow>(CompiledHostSettings(), pictures.path());
        form->show();
        QCoreApplication::processEvents();
        const QueryReply reply{RecordWithPoints(points)};
        form->State().http = std::make_unique<HttpClient>();
        ResetPeakResidentSet();
        const double before = StatusKiB("VmRSS:");
        state.ResumeTiming();
        form->ShowRecord(reply);
        form->repaint();
        state.PauseTiming();
        growthMiB = (StatusKiB("VmHWM:") - before) / 1024.0;
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_MiB"] = growthMiB;
}

BENCHMARK(PeakMemoryOfShowingRecord)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(ShowRecordOnMainWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace prixolo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    prixolo::PrixoloApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
