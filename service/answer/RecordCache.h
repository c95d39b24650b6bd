#pragma once

// Recently written record bodies, so that repeated lookups of an item skip the store. A record
// changes at most once per look at the item (hours apart), so entries live briefly: this process's
// own writes drop the item's entry at once, and other writers (admin commands, other instances)
// are seen within the entry's lifetime. A store that counts its record changes
// (Store::ChangeCount) keeps entries beyond that while no record changed since they were read: a
// store whose records nobody changes is answered from memory, however often items are marked
// asked for or looked at without a new price.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace prixolo::service {

class RecordCache {
  public:
    RecordCache(std::chrono::milliseconds lifetime, std::size_t mostBytes)
        : lifetime_(lifetime), mostBytes_(mostBytes) {}

    // Taken before reading the store; Put() keeps the body only if no write to any item happened
    // since, so a body read before a write never outlives it.
    std::uint64_t Generation() const;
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
        std::chrono::seconds offset{0};
        std::string body;
        std::chrono::steady_clock::time_point expires;
        std::optional<std::uint64_t> storeCount;
    };

    const std::chrono::milliseconds lifetime_;
    const std::size_t mostBytes_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace prixolo::service
