// GET /api/v1/watches over 10^3 watches of items with 100 points each, from a real SqliteStore:
// with every item's view kept (the usual case: an item's view goes only when it is looked at,
// about once per item per check interval) and with none kept (every item read in one batch and
// judged again).
// The HTTP front is not in it; bench/README.md has the figures over the real service too.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/service/SeedStore.h"
#include "service/http/ApiRoutes.h"
#include "service/store/SqliteStore.h"

namespace {

using namespace prixolo::service;

constexpr int kWatches = 1000;
constexpr int kPointsPerItem = 100;

ItemKey KeyOf(int i) {
    ItemKey key;
    key.ref = ItemRef{Shop::Jd, std::to_string(bench::kFirstItemId + i), ""};
    return key;
}

struct WatchedStore {
    WatchedStore() {
        directory = std::filesystem::temp_directory_path() / "prixolo-api-bench";
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        const std::string path = (directory / "prices.sqlite").string();
        bench::SeedStore(path, kWatches, kPointsPerItem);
        store = std::make_unique<SqliteStore>(path, CompiledHostSettings());
        const EpochSeconds now = ToSeconds(clock.Now());
        for (int i = 0; i < kWatches; ++i) store->PutWatch(KeyOf(i), {179900, 5, true}, now);
        answers = std::make_unique<LookupAnswers>(*store, clock, metrics, CompiledShopHosts(),
                                                  AnswerSettings(), nullptr);
        api = std::make_unique<ApiRoutes>(*store, *store, *answers, clock, CompiledShopHosts(),
                                          ApiAccess());
    }
    ~WatchedStore() {
        api.reset();
        answers.reset();
        store.reset();
        std::filesystem::remove_all(directory);
    }
    Reply List() { return api->Handle(HttpRequest{"GET", "/api/v1/watches", "", "", "127.0.0.1"}); }
    std::filesystem::path directory;
    SystemClock clock;
    Metrics metrics;
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<LookupAnswers> answers;
    std::unique_ptr<ApiRoutes> api;
};

WatchedStore& Shared() {
    static WatchedStore store;
    return store;
}

void BM_WatchListKept(benchmark::State& state) {
    WatchedStore& watched = Shared();
    watched.List();  // fills the views
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Reply reply = watched.List();
        if (reply.status != 200) state.SkipWithError("not 200");
        bytes = reply.body.size();
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WatchListKept)->Unit(benchmark::kMillisecond);

// The store's part of a request with every view kept: the watches themselves.
void BM_ListWatchesFromStore(benchmark::State& state) {
    WatchedStore& watched = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(watched.store->ListWatches());
}
BENCHMARK(BM_ListWatchesFromStore)->Unit(benchmark::kMillisecond);

// The store's part of a request with nothing kept: every watched item in one batch.
void BM_ReadWatchedItemsFromStore(benchmark::State& state) {
    WatchedStore& watched = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(watched.store->ReadWatchedItems());
}
BENCHMARK(BM_ReadWatchedItemsFromStore)->Unit(benchmark::kMillisecond);

void BM_WatchListFromStore(benchmark::State& state) {
    WatchedStore& watched = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kWatches; ++i) watched.api->Views().ItemRecorded(KeyOf(i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(watched.List());
    }
}
BENCHMARK(BM_WatchListFromStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
