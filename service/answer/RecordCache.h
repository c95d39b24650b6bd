#pragma once

// Recently written record bodies, so that repeated lookups of an item skip the store. A record
// changes at most once per look at the item (hours apart), so entries live briefly: this process's
// own writes drop the item's entry at once, and other writers (admin commands, other instances)
// are seen within the entry's lifetime. A store that counts its record changes
// (Store::ChangeCount) keeps entries beyond that while no record changed since they were read: a
// store whose records nobody changes is answered from memory, however often items are marked
// asked for or looked at without a new price.
//
// Past its budget the cache gives up the entries asked for least recently, so items many people
// ask for stay while a stream of rare ones passes through. It is split into shards by key, each
// with its own lock, share of the budget and order of use, so that the I/O threads seldom wait
// for each other.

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

namespace prixolo::service {

class RecordCache {
  public:
    // A body larger than a shard's share of `mostBytes` is not kept.
    RecordCache(std::chrono::milliseconds lifetime, std::size_t mostBytes,
                std::size_t shardCount = 1);

    // Taken before reading the store; Put() keeps the body only if no write to any item happened
    // since, so a body read before a write never outlives it.
    std::uint64_t Generation() const { return generation_.load(); }
    // `storeCount` is the store's change count now, if it has one.
    std::optional<std::string> Get(const std::string& key, std::chrono::seconds offset,
                                   std::optional<std::uint64_t> storeCount = std::nullopt);
    // `storeCount` is the store's change count taken before reading it, if it has one.
    void Put(const std::string& key, std::chrono::seconds offset, std::string body,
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
        std::mutex mutex;
        Entries entries;
        std::unordered_map<std::string_view, Entries::iterator> byKey;  // views of entries' keys
        std::size_t bytes = 0;

        void Drop(Entries::iterator entry);
    };

    Shard& ShardOf(const std::string& key);

    const std::chrono::milliseconds lifetime_;
    const std::size_t shardBytes_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace prixolo::service
