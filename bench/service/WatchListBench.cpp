// The watch list's pure work per request and per observation: the deal verdict over histories
// of growing length, the whole GET /api/v1/watches body for 10^3 watches (verdicts and JSON,
// without the store read), and one alert evaluation.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "service/api/WatchJson.h"
#include "service/verdict/DealVerdict.h"
#include "service/watch/AlertRules.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

constexpr EpochSeconds kNow = SecondsSinceEpoch(1'765'800'000);

// A change every few hours, about one in twenty out of stock, prices wandering around 1999.00.
std::vector<HistoryPoint> History(int points, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-3000, 3000);
    std::uniform_int_distribution<int> stock(0, 19);
    std::vector<HistoryPoint> history;
    std::int64_t price = 199900;
    EpochSeconds at = kNow - points * 6h;
    for (int i = 0; i < points; ++i, at += 6h) {
        price = std::max<std::int64_t>(100, price + step(random));
        history.push_back({at, stock(random) == 0 ? std::nullopt : std::optional(price)});
    }
    return history;
}

void BM_JudgeDeal(benchmark::State& state) {
    const std::vector<HistoryPoint> history = History(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(JudgeDeal(history, kNow));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JudgeDeal)->Arg(30)->Arg(365)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_WatchListBody(benchmark::State& state) {
    const int watches = static_cast<int>(state.range(0));
    std::vector<std::vector<HistoryPoint>> histories;
    std::vector<WatchView> views(static_cast<std::size_t>(watches));
    for (int i = 0; i < watches; ++i) {
        histories.push_back(History(365, static_cast<unsigned>(i)));
        WatchView& view = views[static_cast<std::size_t>(i)];
        view.item.key = "jd:1000123" + std::to_string(i);
        view.item.link = "https://item.jd.com/1000123" + std::to_string(i) + ".html";
        view.item.title = "小米 Redmi K70 手机 12GB+256GB 墨羽";
        view.item.priceFen = 179900;
        view.item.inStock = true;
        view.watchedAt = kNow;
        view.settings = {179900, 5, true};
    }
    // Per request: a verdict for every watch, then the body.
    for (auto _ : state) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            views[i].deal = JudgeDeal(histories[i], kNow);
        }
        benchmark::DoNotOptimize(WatchListJsonText(views));
    }
}
BENCHMARK(BM_WatchListBody)->Arg(1000)->Unit(benchmark::kMillisecond);

// The JSON alone, verdicts made beforehand.
void BM_WatchListJsonOnly(benchmark::State& state) {
    std::vector<WatchView> views(static_cast<std::size_t>(state.range(0)));
    unsigned seed = 0;
    for (WatchView& view : views) {
        view.item.key = "jd:1000123" + std::to_string(seed);
        view.item.title = "小米 Redmi K70 手机 12GB+256GB 墨羽";
        view.item.priceFen = 179900;
        view.item.inStock = true;
        view.deal = JudgeDeal(History(365, seed++), kNow);
    }
    for (auto _ : state) benchmark::DoNotOptimize(WatchListJsonText(views));
}
BENCHMARK(BM_WatchListJsonOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EvaluateObservation(benchmark::State& state) {
    const WatchSettings settings{179900, 5, true};
    WatchState watch;
    watch.inStock = true;
    watch.lastPriceFen = 189900;
    watch.lowestEverFen = 169900;
    watch.firstSeenAt = kNow - 30 * 24h;
    watch = StartWatch(settings, watch);
    std::int64_t price = 189900;
    for (auto _ : state) {
        price = price == 189900 ? 178900 : 189900;
        benchmark::DoNotOptimize(EvaluateObservation(settings, watch, {kNow, price}));
    }
}
BENCHMARK(BM_EvaluateObservation);

}  // namespace
}  // namespace prixolo::service

BENCHMARK_MAIN();
