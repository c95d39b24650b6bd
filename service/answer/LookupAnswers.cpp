#include "service/answer/LookupAnswers.h"

#include <algorithm>

#include "service/answer/AskerClock.h"
#include "service/answer/RecordWriter.h"

namespace prixolo::service {

namespace {

// Asking again marks an item wanted (which keeps it from pausing); a write at most this often per
// item keeps lookups read-only.
constexpr Seconds kAskedRefresh = 3600;

const std::string kNoRecord = "{}";

// Other writers' changes (admin commands, other instances) show within this time.
constexpr std::chrono::milliseconds kCachedRecordLifetime(1000);
constexpr std::size_t kCachedRecordBytes = 8u << 20;

}  // namespace

LookupAnswers::LookupAnswers(Store& store, Scheduler& scheduler, Clock& clock, Metrics& metrics,
                             ShopHosts hosts, AnswerSettings settings)
    : store_(store),
      scheduler_(scheduler),
      clock_(clock),
      metrics_(metrics),
      hosts_(std::move(hosts)),
      settings_(settings),
      limits_(settings.enrolmentsPerMinute),
      cache_(kCachedRecordLifetime, kCachedRecordBytes) {}

std::optional<std::string> LookupAnswers::QuickAnswer(const std::string& link,
                                                      const std::string& stamp) {
    const std::optional<ItemKey> key = KeyOfLink(link, hosts_);
    if (!key) {
        metrics_.CountLookup(false);
        return kNoRecord;
    }
    std::optional<std::string> body =
        cache_.Get(key->Text(), AskerOffset(stamp, ToSeconds(clock_.Now())));
    if (body) metrics_.CountLookup(*body != kNoRecord);
    return body;
}

std::optional<ItemRecord> LookupAnswers::Read(const ItemKey& key) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<ItemRecord> record = store_.ReadRecord(key);
    metrics_.ObserveStoreLatency(std::chrono::steady_clock::now() - start);
    return record;
}

std::optional<ItemRecord> LookupAnswers::EnrolAndWait(const ItemKey& key,
                                                      const std::string& clientAddress) {
    const Seconds now = ToSeconds(clock_.Now());
    if (store_.CountItems() >= settings_.mostItems || !limits_.Admit(clientAddress, now)) {
        metrics_.CountRefusedEnrolment();
        return std::nullopt;
    }
    const auto waiter = scheduler_.Expect(key);
    if (store_.Enrol(key, now)) metrics_.CountEnrolment();
    scheduler_.Wake();
    // Another instance on the same store may take the item first: then only the store tells
    // when its first look has ended (a successful one always leaves a point).
    constexpr std::chrono::milliseconds kStorePoll(100);
    const auto deadline = std::chrono::steady_clock::now() + settings_.firstWait;
    for (auto left = settings_.firstWait; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now())) {
        if (scheduler_.WaitFor(*waiter, std::min(left, kStorePoll))) break;
        std::optional<ItemRecord> record = store_.ReadRecord(key);
        if (record && !record->points.empty()) return record;
    }
    return Read(key);
}

std::string LookupAnswers::Answer(const std::string& link, const std::string& stamp,
                                  const std::string& clientAddress) {
    const std::optional<ItemKey> key = KeyOfLink(link, hosts_);
    if (!key) {
        metrics_.CountLookup(false);
        return kNoRecord;
    }
    const std::uint64_t generation = cache_.Generation();
    std::optional<ItemRecord> record = Read(*key);
    const Seconds now = ToSeconds(clock_.Now());
    bool cacheable = true;
    if (!record) {
        record = EnrolAndWait(*key, clientAddress);
        cacheable = false;  // the first look may still be under way
    } else if (now - record->lastRequestedAt >= kAskedRefresh) {
        store_.Enrol(*key, now);
    }
    const std::chrono::seconds offset = AskerOffset(stamp, ToSeconds(clock_.Now()));
    std::string body = record ? WriteRecord(*record, offset) : kNoRecord;
    metrics_.CountLookup(body != kNoRecord);
    if (cacheable) cache_.Put(key->Text(), offset, body, generation);
    return body;
}

}  // namespace prixolo::service
