#include "service/answer/LookupAnswers.h"

#include <iostream>

#include "service/answer/AskerClock.h"
#include "service/answer/RecordWriter.h"
#include "service/core/Log.h"

namespace prixolo::service {

namespace {

// Asking again marks an item wanted (which keeps it from pausing); a write at most this often per
// item keeps lookups read-only.
constexpr std::chrono::hours kAskedRefresh(1);

const std::string kNoRecord = "{}";

// Other writers' changes (admin commands, other instances) show within this time.
constexpr std::chrono::milliseconds kCachedRecordLifetime(1000);
// Enough for every record of 10^4 items of 100 points.
constexpr std::size_t kCachedRecordBytes = 32u << 20;
// Each shard's 4 MiB holds a record of some 160,000 points; eight keep the two I/O threads from
// waiting for each other.
constexpr std::size_t kCacheShards = 8;
// How old the store's change count may be: the cache gives nothing older than this after a
// commit it was not told about.
constexpr std::chrono::milliseconds kChangeCountAge(100);

}  // namespace

LookupAnswers::LookupAnswers(RecordSource& store, Clock& clock, Metrics& metrics, ShopHosts hosts,
                             AnswerSettings settings, std::function<void()> wakeCollectors)
    : store_(store),
      clock_(clock),
      metrics_(metrics),
      hosts_(std::move(hosts)),
      settings_(settings),
      wakeCollectors_(std::move(wakeCollectors)),
      limits_(settings.enrolmentsPerMinute),
      cache_(kCachedRecordLifetime, kCachedRecordBytes, kCacheShards),
      waits_(store) {}

void LookupAnswers::ItemRecorded(const ItemKey& key) {
    cache_.Forget(key.Text());
    waits_.ItemRecorded(key);
}

std::optional<std::string> LookupAnswers::QuickAnswer(const std::string& link,
                                                      const std::string& stamp) {
    const std::optional<ItemKey> key = KeyOfLink(link, hosts_);
    if (!key) {
        metrics_.CountLookup(false);
        return kNoRecord;
    }
    const std::chrono::seconds offset = AskerOffset(stamp, ToSeconds(clock_.Now()));
    if (std::optional<std::string> body = cache_.Get(key->Text(), offset, StoreCount())) {
        metrics_.CountLookup(*body != kNoRecord);
        return body;
    }
    // Handing the lookup to the answer threads and back costs more than reading a local store.
    if (!store_.ReadsWithoutWaiting()) return std::nullopt;
    try {
        const Taken taken{cache_.Generation(), StoreCount()};
        const std::optional<ItemRecord> record = Read(*key);
        // A new item is enrolled, and one not asked for a while marked, by Answer: both write.
        if (!record || ToSeconds(clock_.Now()) - record->lastRequestedAt >= kAskedRefresh) {
            return std::nullopt;
        }
        return Written(*key, *record, offset, taken);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string LookupAnswers::Written(const ItemKey& key, const ItemRecord& record,
                                   std::chrono::seconds offset, const Taken& taken) {
    std::string body = WriteRecord(record, offset);
    metrics_.CountLookup(body != kNoRecord);
    // A record read from an older snapshot is kept under the count it was read at, so that the
    // cache never takes it for the record as of a later count.
    cache_.Put(key.Text(), offset, body, taken.generation,
               record.changeCount ? record.changeCount : taken.storeCount);
    return body;
}

std::optional<std::uint64_t> LookupAnswers::StoreCount() {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(countMutex_);
    if (now - storeCountRead_ >= kChangeCountAge) {
        storeCount_ = store_.ChangeCount();
        storeCountRead_ = now;
    }
    return storeCount_;
}

std::optional<ItemRecord> LookupAnswers::Read(const ItemKey& key) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<ItemRecord> record = store_.ReadRecord(key);
    metrics_.ObserveStoreLatency(std::chrono::steady_clock::now() - start);
    return record;
}

LookupAnswers::Admission LookupAnswers::AdmitEnrolment(const std::string& clientAddress) {
    Admission admission = Admission::Admitted;
    if (store_.CountItems() >= settings_.mostItems) {
        admission = Admission::Full;
    } else if (!limits_.Admit(clientAddress, ToSeconds(clock_.Now()))) {
        admission = Admission::TooOften;
    }
    if (admission != Admission::Admitted) metrics_.CountRefusedEnrolment();
    return admission;
}

void LookupAnswers::Enrolled() {
    metrics_.CountEnrolment();
    if (wakeCollectors_) wakeCollectors_();
}

void LookupAnswers::EnrolAndWait(const ItemKey& key, const std::string& stamp,
                                 const std::string& clientAddress, Done done) {
    const EpochSeconds now = ToSeconds(clock_.Now());
    if (store_.CountItems() >= settings_.mostItems || !limits_.Admit(clientAddress, now)) {
        metrics_.CountRefusedEnrolment();
        metrics_.CountLookup(false);
        return done(kNoRecord);
    }
    const auto enrol = [&] {
        if (store_.Enrol(key, now)) metrics_.CountEnrolment();
        if (wakeCollectors_) wakeCollectors_();
    };
    waits_.Start(key, settings_.firstWait, enrol,
                 [this, key, stamp, done = std::move(done)] { done(FirstRecord(key, stamp)); });
}

std::optional<std::string> LookupAnswers::FirstRecord(const ItemKey& key,
                                                      const std::string& stamp) {
    try {
        const std::optional<ItemRecord> record = Read(key);
        std::string body =
            record ? WriteRecord(*record, AskerOffset(stamp, ToSeconds(clock_.Now()))) : kNoRecord;
        metrics_.CountLookup(body != kNoRecord);
        return body;
    } catch (const std::exception& error) {
        LogError() << error.what();
        return std::nullopt;
    }
}

void LookupAnswers::Answer(const std::string& link, const std::string& stamp,
                           const std::string& clientAddress, Done done) {
    const std::optional<ItemKey> key = KeyOfLink(link, hosts_);
    if (!key) {
        metrics_.CountLookup(false);
        return done(kNoRecord);
    }
    const Taken taken{cache_.Generation(), StoreCount()};
    const std::optional<ItemRecord> record = Read(*key);
    if (!record) return EnrolAndWait(*key, stamp, clientAddress, std::move(done));
    const EpochSeconds now = ToSeconds(clock_.Now());
    if (now - record->lastRequestedAt >= kAskedRefresh) store_.Enrol(*key, now);
    done(Written(*key, *record, AskerOffset(stamp, ToSeconds(clock_.Now())), taken));
}

}  // namespace prixolo::service
