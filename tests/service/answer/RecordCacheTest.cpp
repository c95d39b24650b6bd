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

const std::string kBody(1000, 'x');

// A lookup as the service makes one: ask, and on a miss keep what the store gave. True if it was
// answered from memory.
bool LookUp(RecordCache& cache, const std::string& key, const std::string& body = kBody) {
    const std::uint64_t generation = cache.Generation();
    if (cache.Get(key, hours(8))) return true;
    cache.Put(key, hours(8), body, generation);
    return false;
}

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
    small.Get("jd:2", hours(8));  // asked for, unlike jd:1: worth keeping over it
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
// made it stale, whether it fits or has to push items asked for once out of a full cache.
TEST(RecordCacheTest, AWriteIsNeverHiddenByABodyReadBeforeIt) {
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded);
        // Crowded: room for two bodies, and a stream of rare items to push out.
        RecordCache cache(hours(1), crowded ? 8 : 1 << 20, crowded ? 1 : 8);
        std::atomic<int> version{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 3; ++thread) {
            threads.emplace_back([&] {
                while (!stop) {
                    const std::uint64_t generation = cache.Generation();
                    cache.Get("jd:1", hours(8));  // asked for far more often than the rare ones
                    const std::string read = std::to_string(version.load());
                    cache.Put("jd:1", hours(8), read, generation);
                }
            });
        }
        if (crowded) {
            threads.emplace_back([&] {
                for (int item = 0; !stop; ++item) {
                    LookUp(cache, "jd:rare" + std::to_string(item), "body");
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
        for (std::thread& thread : threads) thread.join();
    }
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

// Once the cache is full, items asked for once pass through: they push out no item asked for more
// often, and are not kept.
TEST(RecordCacheTest, AStreamOfItemsAskedForOnceLeavesAnItemAskedForMoreOftenAlone) {
    for (const int asked : {2, 5, 40}) {
        SCOPED_TRACE(asked);
        RecordCache cache(hours(1), 2 * kBody.size());
        for (int time = 0; time < asked; ++time) LookUp(cache, "jd:popular");
        LookUp(cache, "jd:recent");  // full, and the popular item is the least recently asked for
        for (int item = 0; item < 50; ++item) LookUp(cache, "jd:" + std::to_string(item));
        int kept = 0;
        for (int item = 0; item < 50; ++item) {
            kept += cache.Get("jd:" + std::to_string(item), hours(8)).has_value();
        }
        EXPECT_EQ(kept, 0);
        EXPECT_TRUE(cache.Get("jd:popular", hours(8)));
        EXPECT_TRUE(cache.Get("jd:recent", hours(8)));
    }
}

TEST(RecordCacheTest, AnItemAskedForMoreOftenThanTheLeastRecentOneTakesItsPlace) {
    struct Case {
        int oldAsked;
        int newMisses;  // lookups of the new item until it is kept
    };
    for (const Case& test : {Case{1, 2}, Case{3, 4}, Case{14, 15}}) {
        SCOPED_TRACE(test.oldAsked);
        RecordCache cache(hours(1), kBody.size());
        for (int time = 0; time < test.oldAsked; ++time) LookUp(cache, "jd:old");
        for (int miss = 1; miss <= test.newMisses; ++miss) {
            EXPECT_FALSE(LookUp(cache, "jd:new")) << miss;
        }
        EXPECT_TRUE(LookUp(cache, "jd:new"));
        EXPECT_FALSE(cache.Get("jd:old", hours(8)));
    }
}

// A body that needs room of several entries is kept only if asked for more often than each.
TEST(RecordCacheTest, ALargeBodyDoesNotPushOutAnItemAskedForAsOften) {
    RecordCache cache(hours(1), 2 * kBody.size());
    LookUp(cache, "jd:rare");  // asked for once, and the least recently
    for (int time = 0; time < 3; ++time) LookUp(cache, "jd:popular");
    const std::string large(2 * kBody.size(), 'y');
    for (int miss = 1; miss <= 3; ++miss) EXPECT_FALSE(LookUp(cache, "jd:large", large)) << miss;
    EXPECT_TRUE(cache.Get("jd:popular", hours(8)));  // asked for four times now
    EXPECT_TRUE(cache.Get("jd:rare", hours(8)));

    for (int miss = 4; miss <= 5; ++miss) EXPECT_FALSE(LookUp(cache, "jd:large", large)) << miss;
    EXPECT_EQ(cache.Get("jd:large", hours(8)), large);  // asked for more often than both
    EXPECT_FALSE(cache.Get("jd:popular", hours(8)));
    EXPECT_FALSE(cache.Get("jd:rare", hours(8)));
}

// Counts fade, so an item nobody asks for any more gives way to one asked for now, though not at
// once: it was asked for as often as is counted.
TEST(RecordCacheTest, AnItemNoLongerAskedForGivesWayToOneAskedForNow) {
    RecordCache cache(hours(1), kBody.size());
    for (int time = 0; time < 100; ++time) LookUp(cache, "jd:formerly");
    constexpr int kBound = 100'000;
    int misses = 0;
    while (misses < kBound && !LookUp(cache, "jd:now")) ++misses;
    EXPECT_GT(misses, 20);
    EXPECT_LT(misses, kBound);
    EXPECT_FALSE(cache.Get("jd:formerly", hours(8)));
}

}  // namespace
}  // namespace prixolo::service
