#pragma once

// Answers the lookup's record query: maps the link to its item, enrols an item seen for the first
// time (waiting a bounded time for its first look, without holding a thread), and writes the
// record for the asker's clock.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "service/answer/EnrolmentLimits.h"
#include "service/answer/FirstLookWaits.h"
#include "service/answer/ItemKeys.h"
#include "service/answer/RecordCache.h"
#include "service/core/Clock.h"
#include "service/core/ItemRecorded.h"
#include "service/metrics/Metrics.h"
#include "service/store/RecordSource.h"

namespace prixolo::service {

struct AnswerSettings {
    std::chrono::milliseconds firstWait{3000};
    int enrolmentsPerMinute = 60;  // per client address
    std::int64_t mostItems = 100000;
};

class LookupAnswers : public ItemRecordedListener {
  public:
    // wakeCollectors is called when a new item is due.
    LookupAnswers(RecordSource& store, Clock& clock, Metrics& metrics, ShopHosts hosts,
                  AnswerSettings settings, std::function<void()> wakeCollectors);

    // The body, or nothing when the store failed.
    using Done = std::function<void(std::optional<std::string> body)>;
    // Calls `done` with the body for a query of `link` (raw, as in the request) with the lookup's
    // stamp: at once, or for an item seen for the first time after its first look (at most
    // firstWait) from the waits' thread. Throws, without calling `done`, when the store fails
    // before that.
    void Answer(const std::string& link, const std::string& stamp, const std::string& clientAddress,
                Done done);
    // The body when it can be given without waiting: a link that names no item, a record read a
    // moment ago, or one the store reads without waiting (ReadsWithoutWaiting) and that needs no
    // write; nothing otherwise, also when the store fails (Answer then reports it).
    std::optional<std::string> QuickAnswer(const std::string& link, const std::string& stamp);

    // Whether `clientAddress` may add a new item now outside a lookup (a watch), by the same
    // limits as lookups; a refusal is counted. Enrolled() reports the new item once it is in the
    // store (counted, collectors woken).
    enum class Admission { Admitted, TooOften, Full };
    Admission AdmitEnrolment(const std::string& clientAddress);
    void Enrolled();

    // The item was written: lookups read it from the store again, and its first lookups answer.
    void ItemRecorded(const ItemKey& key) override;
    // First lookups waiting now.
    std::size_t WaitingFirstLookups() const { return waits_.Open(); }
    // Drops the first lookups still waiting (the service is stopping; before the HTTP server goes).
    void StopWaiting() { waits_.Stop(); }

  private:
    std::optional<ItemRecord> Read(const ItemKey& key);
    // The body of a record read from the store now, kept in the cache.
    struct Taken {
        std::uint64_t generation = 0;
        std::optional<std::uint64_t> storeCount;
    };
    std::string Written(const ItemKey& key, const ItemRecord& record, std::chrono::seconds offset,
                        const Taken& taken);
    // The store's change count, read again at most every kChangeCountAge.
    std::optional<std::uint64_t> StoreCount();
    void EnrolAndWait(const ItemKey& key, const std::string& stamp,
                      const std::string& clientAddress, Done done);
    std::optional<std::string> FirstRecord(const ItemKey& key, const std::string& stamp);

    RecordSource& store_;
    Clock& clock_;
    Metrics& metrics_;
    const ShopHosts hosts_;
    const AnswerSettings settings_;
    const std::function<void()> wakeCollectors_;
    EnrolmentLimits limits_;
    RecordCache cache_;
    std::mutex countMutex_;
    std::optional<std::uint64_t> storeCount_;
    std::chrono::steady_clock::time_point storeCountRead_;
    // Last: its waits end while everything they use is still there.
    FirstLookWaits waits_;
};

}  // namespace prixolo::service
