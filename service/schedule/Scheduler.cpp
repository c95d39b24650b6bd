#include "service/schedule/Scheduler.h"

#include <iostream>

#include "service/core/InstanceName.h"
#include "service/core/Log.h"
#include "service/schedule/PoliteFetcher.h"

namespace prixolo::service {

namespace {

// An idle worker looks for due items at least this often.
constexpr std::chrono::milliseconds kIdlePoll(1000);
// After a store error, a worker rests this long before trying again.
constexpr std::chrono::milliseconds kStoreErrorRest(2000);

}  // namespace

Scheduler::Scheduler(CollectQueue& store, ItemCollector& collector, PageFetcher& network,
                     Clock& clock, ScheduleSettings settings, Metrics& metrics, std::uint64_t seed)
    : store_(store),
      collector_(collector),
      network_(network),
      clock_(clock),
      settings_(settings),
      metrics_(metrics),
      gates_(store, clock, settings_),
      instance_(InstanceName()),
      random_(seed) {}

Scheduler::~Scheduler() { Stop(); }

EpochSeconds Scheduler::AskedSince() const {
    return service::AskedSince(ToSeconds(clock_.Now()), settings_);
}

int Scheduler::RunDue(int limit) {
    const std::vector<ClaimedItem> due =
        store_.ClaimDue(ToSeconds(clock_.Now()), limit, instance_, settings_.lease, AskedSince());
    for (const ClaimedItem& item : due) Collect(item);
    return static_cast<int>(due.size());
}

void Scheduler::Start(int workers) {
    stop_.Lower();
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

void Scheduler::Stop() {
    stop_.Raise();
    Wake();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void Scheduler::Wake() {
    {
        const std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void Scheduler::Work() {
    while (!stop_.Raised()) {
        int taken = 0;
        try {
            taken = RunDue(1);
        } catch (const std::exception& error) {
            LogError() << "收集时数据库出错: " << error.what();
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait_for(lock, kStoreErrorRest, [this] { return stop_.Raised(); });
            continue;
        }
        if (taken > 0) continue;
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait_for(lock, kIdlePoll, [this] { return woken_ || stop_.Raised(); });
        woken_ = false;
    }
}

void Scheduler::Collect(const ClaimedItem& item) {
    PoliteFetcher fetcher(network_, gates_, collector_, clock_, stop_);
    const CollectResult result = collector_.Collect(item.key.ref, fetcher);
    if (const std::optional<EpochMillis> putOff = fetcher.PutOffUntil()) {
        store_.Postpone(item.itemId, ToSeconds(*putOff) + std::chrono::seconds(1));
    } else if (stop_.Raised() && result.outcome == CollectOutcome::NetworkError) {
        // Cut short by the shutdown: looked at again at the next start.
        store_.Postpone(item.itemId, ToSeconds(clock_.Now()));
    } else {
        Record(item, result);
    }
    for (ItemRecordedListener* listener : listeners_) listener->ItemRecorded(item.key);
}

void Scheduler::Record(const ClaimedItem& item, const CollectResult& result) {
    const EpochSeconds now = ToSeconds(clock_.Now());
    std::chrono::seconds delay;
    {
        const std::lock_guard<std::mutex> lock(randomMutex_);
        delay = NextCheckDelay(result.outcome, item.failCount, settings_, random_);
    }
    EpochSeconds next = now + delay;
    if (result.outcome == CollectOutcome::Blocked && !result.host.empty()) {
        next = std::max(next, ToSeconds(gates_.Cool(result.host)) + std::chrono::seconds(1));
    }
    if (result.outcome == CollectOutcome::Ok) {
        if (!result.host.empty()) gates_.Forgive(result.host);
        store_.RecordObservation(item.itemId, result.observation, now, next);
    } else {
        // A page without a price may still have given the item's title and picture.
        if (!result.observation.title.empty() || !result.observation.imageUrl.empty())
            store_.RecordLooks(item.itemId, result.observation.title, result.observation.imageUrl);
        store_.RecordFailure(item.itemId, result.outcome,
                             std::string(OutcomeName(result.outcome)) + ": " + result.detail, now,
                             next);
    }
    metrics_.CountCollection(item.key.ref.shop, result.outcome);
    metrics_.CountUnknownCharsets(result.unknownCharsets);
    NoteRuleHealth(item.key.ref.shop, result.outcome);
}

void Scheduler::NoteRuleHealth(Shop shop, CollectOutcome outcome) {
    const std::lock_guard<std::mutex> lock(emptiesMutex_);
    int& empties = emptiesInARow_[shop];
    if (outcome == CollectOutcome::Empty) {
        ++empties;
    } else if (outcome == CollectOutcome::Ok) {
        empties = 0;
    }
    metrics_.SetRuleBroken(shop, empties >= settings_.emptiesForBrokenRule);
}

}  // namespace prixolo::service
