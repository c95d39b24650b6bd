// The longest time the window's thread goes without turning its event loop while a lookup runs
// (bench/README.md): a timer notes every turn, from the click until the lookup has been shown,
// against a local service answering a record of 10^3 or 10^5 points with a picture, and against
// one that accepts and never answers, for three seconds before the window is closed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/HostSettingsBuilder.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/PictureFixtures.h"
#include "windows/MainWindow.h"

namespace prixolo {
namespace {

using Connection = HostileHttpServer::Connection;

std::string Response(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string RecordWithPoints(int points, const std::string& pictureUrl) {
    std::string history;
    for (int point = 0; point < points; ++point) {
        if (point > 0) history += ',';
        history += '[' + std::to_string(1500000000 + point * 60) + ',' +
                   std::to_string(100 + point % 50) + ".00]";
    }
    std::string escapedUrl;
    for (const char c : pictureUrl) escapedUrl += c == '/' ? std::string("\\/") : std::string(1, c);
    return R"({"Title":"\u5c0f\u7c73","Price":"99.00","Prices":[)" + history +
           R"(]},"LargeImageUrl":")" + escapedUrl + R"(","Other":1})";
}

// Notes the longest gap between two turns of the event loop while it runs.
class StallProbe {
  public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Until now, the gap still open included.
    double LongestMs() const {
        return static_cast<double>(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void LookUpAndProbe(benchmark::State& state, bool answers) {
    const int points = static_cast<int>(state.range(0));
    std::string record;
    const QByteArray png = SamplePng();
    HostileHttpServer service([&](Connection& connection) {
        if (!answers) {
            connection.WaitForPeerClose();
            return;
        }
        if (connection.Path().rfind("/img/", 0) == 0) {
            connection.Send(Response("image/png", png.toStdString()));
        } else {
            connection.Send(Response("application/json", record));
        }
    });
    record = RecordWithPoints(points, service.Url("/img/item.png"));
    QTemporaryDir pictures;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<MainWindow>(
            HostSettingsBuilder().PriceService(service.Host()).Build(), pictures.path());
        form->show();
        QCoreApplication::processEvents();
        form->findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"))
            ->setText(QStringLiteral("http://item.jd.com/100012043978.html"));
        QEventLoop shown;
        QObject::connect(form.get(), &MainWindow::LookupFinished, &shown, &QEventLoop::quit);
        QTimer::singleShot(answers ? 60000 : 3000, &shown, &QEventLoop::quit);
        state.ResumeTiming();

        StallProbe probe;
        form->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        shown.exec();
        if (!answers) form->close();
        longest = std::max(longest, probe.LongestMs());

        state.PauseTiming();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
}

void LookupStallAnswered(benchmark::State& state) { LookUpAndProbe(state, true); }
void LookupStallSilentService(benchmark::State& state) { LookUpAndProbe(state, false); }

BENCHMARK(LookupStallAnswered)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LookupStallSilentService)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace prixolo
