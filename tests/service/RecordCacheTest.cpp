#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "service/answer/RecordCache.h"

namespace prixolo::service {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TEST(RecordCacheTest, ABodyReadBeforeAWriteIsNotKept) {
    RecordCache cache(hours(1), 1 << 20);
    const std::uint64_t before = cache.Generation();
    cache.Forget("jd:1");  // a collection wrote while the lookup was reading
    cache.Put("jd:1", hours(8), "old", before);
    EXPECT_FALSE(cache.Get("jd:1", hours(8)));

    cache.Put("jd:1", hours(8), "new", cache.Generation());
    EXPECT_EQ(cache.Get("jd:1", hours(8)), "new");
    EXPECT_FALSE(cache.Get("jd:1", hours(-5)));  // written for another time zone
    cache.Forget("jd:1");
    EXPECT_FALSE(cache.Get("jd:1", hours(8)));
}

TEST(RecordCacheTest, EntriesExpireAndTheBudgetHolds) {
    RecordCache shortLived(milliseconds(20), 1 << 20);
    shortLived.Put("jd:1", hours(8), "body", shortLived.Generation());
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_FALSE(shortLived.Get("jd:1", hours(8)));

    RecordCache small(hours(1), 10);
    small.Put("jd:1", hours(8), "123456", small.Generation());
    small.Put("jd:2", hours(8), "123456", small.Generation());  // over budget: jd:1 goes
    EXPECT_FALSE(small.Get("jd:1", hours(8)));
    EXPECT_EQ(small.Get("jd:2", hours(8)), "123456");
    small.Put("jd:3", hours(8), std::string(11, 'x'), small.Generation());  // never fits
    EXPECT_FALSE(small.Get("jd:3", hours(8)));
    EXPECT_EQ(small.Get("jd:2", hours(8)), "123456");
}

// A popular item stays while a stream of items asked for once passes through, in every shard.
TEST(RecordCacheTest, PastTheBudgetTheLeastRecentlyAskedForGo) {
    for (const std::size_t shards : {1u, 8u}) {
        SCOPED_TRACE(shards);
        RecordCache cache(hours(1), shards * 3000, shards);
        const std::string body(1000, 'x');
        cache.Put("jd:popular", hours(8), body, cache.Generation());
        for (int item = 0; item < 200; ++item) {
            const std::string key = "jd:" + std::to_string(item);
            cache.Put(key, hours(8), body, cache.Generation());
            EXPECT_EQ(cache.Get("jd:popular", hours(8)), body) << key;
        }
        int kept = 0;
        for (int item = 0; item < 200; ++item) {
            kept += cache.Get("jd:" + std::to_string(item), hours(8)).has_value();
        }
        // Three bodies to a shard, the popular one among them in its shard.
        EXPECT_GE(kept, 1);
        EXPECT_LE(kept, static_cast<int>(shards * 3) - 1);
    }
}

// Lookups on several threads while items are written: a body is never kept past the write that
// made it stale.
TEST(RecordCacheTest, AWriteIsNeverHiddenByABodyReadBeforeIt) {
    RecordCache cache(hours(1), 1 << 20, 8);
    std::atomic<int> version{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 3; ++thread) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::uint64_t generation = cache.Generation();
                const std::string read = std::to_string(version.load());
                cache.Put("jd:1", hours(8), read, generation);
            }
        });
    }
    for (int write = 1; write <= 2000; ++write) {
        version = write;
        cache.Forget("jd:1");
        const std::optional<std::string> body = cache.Get("jd:1", hours(8));
        EXPECT_EQ(body.value_or(std::to_string(write)), std::to_string(write));
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
}

TEST(RecordCacheTest, AnEntryPastItsLifetimeLastsWhileTheStoreCountsNoChange) {
    RecordCache cache(milliseconds(20), 1 << 20);
    cache.Put("jd:1", hours(8), "body", cache.Generation(), 7);
    cache.Put("jd:2", hours(8), "body", cache.Generation());  // read from a store without a count
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_EQ(cache.Get("jd:1", hours(8), 7), "body");
    EXPECT_FALSE(cache.Get("jd:2", hours(8), 7));
    EXPECT_FALSE(cache.Get("jd:1", hours(8)));  // the count is not known now
    cache.Put("jd:1", hours(8), "body", cache.Generation(), 7);
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_FALSE(cache.Get("jd:1", hours(8), 8));  // someone committed since
    EXPECT_FALSE(cache.Get("jd:1", hours(8), 7));  // and the entry is gone for good

    cache.Put("jd:3", hours(8), "body", cache.Generation(), 7);
    cache.Forget("jd:3");  // this process wrote the item: gone at once, whatever the count
    EXPECT_FALSE(cache.Get("jd:3", hours(8), 7));
}

}  // namespace
}  // namespace prixolo::service
