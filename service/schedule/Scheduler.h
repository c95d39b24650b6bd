#pragma once

// The collector: takes due items from the store, collects each politely, records the outcome and
// decides the next look. Runs on a few threads of its own; tests drive it step by step with a
// clock they set.

#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "service/core/Clock.h"
#include "service/core/ItemRecorded.h"
#include "service/core/StopSignal.h"
#include "service/metrics/Metrics.h"
#include "service/schedule/Backoff.h"
#include "service/schedule/HostGates.h"
#include "service/schedule/ItemCollector.h"
#include "service/store/CollectQueue.h"

namespace prixolo::service {

class Scheduler {
  public:
    Scheduler(CollectQueue& store, ItemCollector& collector, PageFetcher& network, Clock& clock,
              ScheduleSettings settings, Metrics& metrics, std::uint64_t seed);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Collects the items due now, at most `limit`, on the calling thread. Returns how many.
    int RunDue(int limit);

    void Start(int workers);
    void Stop();
    // Raised from the start of Stop(): work in progress may end early.
    const StopSignal& Stopping() const { return stop_; }
    // A new item is due: a waiting worker looks at once.
    void Wake();
    // Told after each look at an item was written to the store or put off (add before Start()).
    void AddListener(ItemRecordedListener& listener) { listeners_.push_back(&listener); }

    // Shops whose pages parsed to nothing six times in a row.
    bool RuleBroken(Shop shop) const { return metrics_.RuleBroken(shop); }
    const HostGates& Gates() const { return gates_; }

  private:
    void Work();
    void Collect(const ClaimedItem& item);
    void Record(const ClaimedItem& item, const CollectResult& result);
    void NoteRuleHealth(Shop shop, CollectOutcome outcome);
    EpochSeconds AskedSince() const;

    CollectQueue& store_;
    ItemCollector& collector_;
    PageFetcher& network_;
    Clock& clock_;
    const ScheduleSettings settings_;
    Metrics& metrics_;
    HostGates gates_;
    const std::string instance_;

    std::mutex randomMutex_;
    std::mt19937_64 random_;

    std::mutex emptiesMutex_;
    std::map<Shop, int> emptiesInARow_;

    StopSignal stop_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::vector<std::thread> workers_;
    std::vector<ItemRecordedListener*> listeners_;
};

}  // namespace prixolo::service
