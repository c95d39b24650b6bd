#pragma once

// One notification channel's deliveries on a thread of its own: takes the channel's due
// deliveries from the store one at a time, tries each once and records how it went, with the
// retry time of DeliveryRetry or as given up. A slow or dead channel holds only its own thread.

#include <chrono>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "service/core/Clock.h"
#include "service/core/StopSignal.h"
#include "service/notify/NotifyChannel.h"
#include "service/store/DeliveryQueue.h"

namespace prixolo::service {

struct DeliverySettings {
    std::string instance;  // the lease holder's name, unique per process
    // On the delivery clock. The lease outlasts an attempt, so no other instance takes a delivery
    // still in flight; the poll finds deliveries other instances or earlier runs left due.
    std::chrono::seconds lease{std::chrono::minutes(2)};
    std::chrono::milliseconds idlePoll{std::chrono::seconds(5)};
    std::chrono::milliseconds storeErrorRest{std::chrono::seconds(5)};
    // No other instance can use the store (a SQLite file under this process's lock): what an
    // earlier process left registered or leased ends at the start.
    bool soleInstance = false;
};

// The registration of `channels` with the store from `now` on, for a lease's time; a channel
// unregistered for as long counts as removed.
ChannelRegistration RegistrationOf(const DeliverySettings& settings,
                                   std::vector<std::string> channels, EpochSeconds now);

// One log line at a time, from any thread.
using DeliveryLog = std::function<void(const std::string& line)>;

class ChannelWorker {
  public:
    ChannelWorker(DeliveryQueue& store, NotifyChannel& channel, Clock& clock,
                  const DeliverySettings& settings, DeliveryLog log);
    ~ChannelWorker();
    ChannelWorker(const ChannelWorker&) = delete;
    ChannelWorker& operator=(const ChannelWorker&) = delete;

    void Start();
    // Returns once the thread has ended: at once when it waits, or when the attempt in flight
    // ends (channels cut theirs short through CancelWhen).
    void Stop();
    // The start of Stop(), without waiting for the thread.
    void RequestStop() {
        stop_.Raise();
        interrupt_.Raise();
    }
    // An alert may have been written: look for due deliveries now. Never blocks.
    void Wake() { interrupt_.Raise(); }
    const std::string& Name() const { return name_; }

  private:
    void Run();
    // False when there was nothing due.
    bool DeliverOne();
    void Attempt(const DeliveryTask& task);
    // Keeps the channel registered while it runs: renewed halfway through each registration.
    void RenewRegistration();
    void WaitForWork();
    EpochSeconds Now() const { return ToSeconds(clock_.Now()); }

    DeliveryQueue& store_;
    NotifyChannel& channel_;
    Clock& clock_;
    const DeliverySettings settings_;
    const DeliveryLog log_;
    const std::string name_;

    StopSignal stop_;
    StopSignal interrupt_;  // ends a wait: a wake or the stop
    // Retry times this worker set, earliest first: it wakes for them without polling.
    std::priority_queue<EpochSeconds, std::vector<EpochSeconds>, std::greater<>> retries_;
    EpochSeconds lookedAt_{};  // the moment the latest look for due deliveries asked about
    EpochSeconds renewAt_{};
    std::thread thread_;
};

}  // namespace prixolo::service
