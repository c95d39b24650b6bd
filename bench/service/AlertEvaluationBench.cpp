// What a watch adds to the store's part of a collection: RecordObservation with a changed price on
// items without a watch, and on the same items each watched (target and drop percent set, so the
// rules run and the watch's state is written, but no alert is raised).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "service/store/SqliteStore.h"
#include "service/store/WatchList.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;

constexpr int kItems = 1000;
constexpr EpochSeconds kStart = SecondsSinceEpoch(1'750'000'000);

class BenchStore {
  public:
    explicit BenchStore(bool watched) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("prixolo-alert-bench-" + std::to_string(random()) + ".sqlite");
        store_ = std::make_unique<SqliteStore>(path_.string(), CompiledHostSettings());
        watches_ = store_.get();
        for (int index = 0; index < kItems; ++index) {
            ItemKey key;
            key.ref = ItemRef{Shop::Jd, std::to_string(100000000000 + index), ""};
            store_->Enrol(key, kStart);
            if (watched && watches_) {
                WatchSettings settings;
                settings.targetFen = 10000;
                settings.dropPercent = 50;
                watches_->PutWatch(key, settings, kStart);
            }
        }
        for (const ClaimedItem& item :
             store_->ClaimDue(kStart, kItems, "bench", 3600s, EpochSeconds{})) {
            ids_.push_back(item.itemId);
        }
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
            std::filesystem::remove(path_.string() + suffix, ignored);
        }
    }
    Store& store() { return *store_; }
    bool KeepsWatches() const { return watches_ != nullptr; }
    const std::vector<std::int64_t>& Ids() const { return ids_; }

  private:
    std::filesystem::path path_;
    std::unique_ptr<Store> store_;
    WatchList* watches_ = nullptr;
    std::vector<std::int64_t> ids_;
};

// Arg 0: no watches; 1: every item watched.
void RecordObservation(benchmark::State& state) {
    const bool watched = state.range(0) == 1;
    BenchStore bench(watched);
    if (watched && !bench.KeepsWatches()) {
        state.SkipWithError("this store keeps no watch list");
        return;
    }
    EpochSeconds now = kStart;
    std::size_t next = 0;
    for (auto _ : state) {
        now += 1s;
        const std::int64_t id = bench.Ids()[next++ % bench.Ids().size()];
        // Two prices by turns: a new point every time, above the target, never halved.
        const Observation seen{"Item", 20000 + (SecondsCount(now) % 2) * 100, "",
                               Availability::InStock};
        bench.store().RecordObservation(id, seen, now, now + 3600s);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RecordObservation)->ArgName("watched")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
}  // namespace prixolo::service

BENCHMARK_MAIN();
