#pragma once

// Recently written record bodies, so that repeated lookups of an item skip the store. A record
// changes at most once per look at the item (hours apart), so entries live briefly: this process's
// own writes drop the item's entry at once, and other writers (admin commands, other instances)
// are seen within the entry's lifetime. A store that counts its record changes
// (Store::ChangeCount) keeps entries beyond that while no record changed since they were read: a
// store whose records nobody changes is answered from memory, however often items are marked
// asked for or looked at without a new price.
//
// Lookups are skewed: some items are asked for often, most rarely, and far more items are asked
// for than fit. Keeping every body read would let a stream of rare items push out the popular
// ones, and cost every lookup of them a copy and an eviction for an entry that is never asked for
// again. So each shard counts how often its keys were asked for lately (hit or miss), and once it
// is full keeps a new body only if its item is asked for more often than the entries it would push
// out, least recently asked for first. The counts are halved now and then, so that an item nobody
// asks for any more gives way to one asked for now. The cache is split into shards by key, each
// with its own lock, share of the budget, counts and order of use, so that the I/O threads seldom
// wait for each other.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/answer/FrequencySketch.h"

namespace prixolo::service {

class RecordCache {
  public:
    // A body larger than a shard's share of `mostBytes` is not kept.
    RecordCache(std::chrono::milliseconds lifetime, std::size_t mostBytes,
                std::size_t shardCount = 1);

    // Taken before reading the store; Put() keeps the body only if no write to any item happened
    // since, so a body read before a write never outlives it.
    std::uint64_t Generation() const { return generation_.load(); }
    // Counts the key as asked for. `storeCount` is the store's change count now, if it has one.
    std::optional<std::string> Get(const std::string& key, std::chrono::seconds offset,
                                   std::optional<std::uint64_t> storeCount = std::nullopt);
    // Copies the body only if it is kept. `storeCount` is the store's change count taken before
    // reading it, if it has one.
    void Put(const std::string& key, std::chrono::seconds offset, const std::string& body,
             std::uint64_t generation, std::optional<std::uint64_t> storeCount = std::nullopt);
    // The item was written: its next lookup reads the store.
    void Forget(const std::string& key);

  private:
    struct Entry {
        std::string key;
        std::chrono::seconds offset{0};
        // Shared, so that a lookup copies the body after letting go of the lock.
        std::shared_ptr<const std::string> body;
        std::chrono::steady_clock::time_point expires;
        std::optional<std::uint64_t> storeCount;
    };
    using Entries = std::list<Entry>;  // the most recently asked for first

    struct Shard {
        explicit Shard(std::size_t entries) : frequencies(entries) {}

        std::mutex mutex;
        Entries entries;
        std::unordered_map<std::string_view, Entries::iterator> byKey;  // views of entries' keys
        std::size_t bytes = 0;
        FrequencySketch frequencies;

        // Whether `size` bytes for `key` may be kept within `mostBytes`: they fit once the key's
        // own entry goes, or the key is asked for more often than every entry that would go.
        bool Admits(const std::string& key, std::uint64_t keyHash, std::size_t size,
                    std::size_t mostBytes) const;
        void Drop(Entries::iterator entry);
    };

    static std::uint64_t HashOf(const std::string& key);
    Shard& ShardOf(std::uint64_t keyHash);

    const std::chrono::milliseconds lifetime_;
    const std::size_t shardBytes_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace prixolo::service
