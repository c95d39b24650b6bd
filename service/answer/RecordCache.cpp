#include "service/answer/RecordCache.h"

#include <algorithm>
#include <functional>

namespace prixolo::service {

namespace {

// About what a record of a hundred points renders to: how many bodies a shard's bytes hold.
constexpr std::size_t kTypicalBodyBytes = 2048;
// A small shard still gets enough counters that a rare key seldom shares all of its with others.
constexpr std::size_t kFewestEntries = 64;
// A key touches one counter a row: four rows of four counters an entry, sixteen in all.
constexpr std::size_t kCountersPerEntryAndRow = 4;
// Lookups between halvings, per entry: long enough to tell a popular item from a rare one.
constexpr std::size_t kWindowPerEntry = 10;

constexpr unsigned kMostCount = 15;
constexpr std::size_t kCountersPerWord = 16;
constexpr std::uint64_t kCounterMask = 0xF;
// Each counter's three upper bits once a word is shifted right by one.
constexpr std::uint64_t kHalvedMask = 0x7777'7777'7777'7777;

// Where a counter sits in its word.
std::size_t ShiftOf(std::size_t cell) { return (cell % kCountersPerWord) * 4; }

std::size_t PowerOfTwoAtLeast(std::size_t wanted) {
    std::size_t power = 1;
    while (power < wanted) power <<= 1;
    return power;
}

// The hash's low bits chose the shard, so all of a shard's keys share them: each row takes its
// counter from a mix of the whole hash.
std::uint64_t Mixed(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58'476D'1CE4'E5B9;
    value ^= value >> 27;
    value *= 0x94D0'49BB'1331'11EB;
    return value ^ (value >> 31);
}

}  // namespace

RecordCache::Frequencies::Frequencies(std::size_t entries)
    : rowWidth_(PowerOfTwoAtLeast(std::max(entries, kFewestEntries) * kCountersPerEntryAndRow)),
      window_(std::max(entries, kFewestEntries) * kWindowPerEntry),
      words_(kRows * rowWidth_ / kCountersPerWord, 0) {}

RecordCache::Frequencies::Cells RecordCache::Frequencies::CellsOf(std::uint64_t keyHash) const {
    Cells cells{};
    for (std::size_t row = 0; row < kRows; ++row) {
        const std::uint64_t bits = Mixed(keyHash + row * 0x9E37'79B9'7F4A'7C15);
        cells[row] = row * rowWidth_ + (bits & (rowWidth_ - 1));
    }
    return cells;
}

unsigned RecordCache::Frequencies::At(std::size_t cell) const {
    return static_cast<unsigned>((words_[cell / kCountersPerWord] >> ShiftOf(cell)) & kCounterMask);
}

unsigned RecordCache::Frequencies::Estimate(std::uint64_t keyHash) const {
    unsigned least = kMostCount;
    for (const std::size_t cell : CellsOf(keyHash)) least = std::min(least, At(cell));
    return least;
}

void RecordCache::Frequencies::Count(std::uint64_t keyHash) {
    const Cells cells = CellsOf(keyHash);
    unsigned least = kMostCount;
    for (const std::size_t cell : cells) least = std::min(least, At(cell));
    // Raising only the smallest counters keeps keys that share a counter from inflating each
    // other's estimate.
    if (least < kMostCount) {
        for (const std::size_t cell : cells) {
            if (At(cell) == least) {
                words_[cell / kCountersPerWord] += std::uint64_t{1} << ShiftOf(cell);
            }
        }
    }
    if (++counted_ < window_) return;
    for (std::uint64_t& word : words_) word = (word >> 1) & kHalvedMask;
    counted_ = 0;
}

RecordCache::RecordCache(std::chrono::milliseconds lifetime, std::size_t mostBytes,
                         std::size_t shardCount)
    : lifetime_(lifetime), shardBytes_(mostBytes / std::max<std::size_t>(shardCount, 1)) {
    shards_.resize(std::max<std::size_t>(shardCount, 1));
    for (auto& shard : shards_) shard = std::make_unique<Shard>(shardBytes_ / kTypicalBodyBytes);
}

std::uint64_t RecordCache::HashOf(const std::string& key) { return std::hash<std::string>{}(key); }

RecordCache::Shard& RecordCache::ShardOf(std::uint64_t keyHash) {
    return *shards_[keyHash % shards_.size()];
}

bool RecordCache::Shard::Admits(const std::string& key, std::uint64_t keyHash, std::size_t size,
                                std::size_t mostBytes) const {
    const auto own = byKey.find(key);
    const Entry* const ownEntry = own == byKey.end() ? nullptr : &*own->second;
    std::size_t kept = bytes - (ownEntry ? ownEntry->body->size() : 0);
    if (kept + size <= mostBytes) return true;
    const unsigned wanted = frequencies.Estimate(keyHash);
    // Ends before the oldest entry is passed: size <= mostBytes, so dropping all others fits it.
    for (auto victim = entries.rbegin(); kept + size > mostBytes; ++victim) {
        if (&*victim == ownEntry) continue;
        if (frequencies.Estimate(HashOf(victim->key)) >= wanted) return false;
        kept -= victim->body->size();
    }
    return true;
}

void RecordCache::Shard::Drop(Entries::iterator entry) {
    byKey.erase(entry->key);
    bytes -= entry->body->size();
    entries.erase(entry);
}

std::optional<std::string> RecordCache::Get(const std::string& key, std::chrono::seconds offset,
                                            std::optional<std::uint64_t> storeCount) {
    const std::uint64_t keyHash = HashOf(key);
    std::shared_ptr<const std::string> body;
    {
        Shard& shard = ShardOf(keyHash);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        shard.frequencies.Count(keyHash);
        const auto found = shard.byKey.find(key);
        if (found == shard.byKey.end()) return std::nullopt;
        const Entries::iterator entry = found->second;
        const bool unchanged = storeCount && entry->storeCount == storeCount;
        if (!unchanged && entry->expires <= std::chrono::steady_clock::now()) {
            shard.Drop(entry);
            return std::nullopt;
        }
        if (entry->offset != offset) return std::nullopt;
        shard.entries.splice(shard.entries.begin(), shard.entries, entry);
        body = entry->body;
    }
    return *body;
}

void RecordCache::Put(const std::string& key, std::chrono::seconds offset, const std::string& body,
                      std::uint64_t generation, std::optional<std::uint64_t> storeCount) {
    const std::size_t size = body.size();
    if (size > shardBytes_) return;
    const std::uint64_t keyHash = HashOf(key);
    Shard& shard = ShardOf(keyHash);
    const auto keeps = [&] {
        return generation == generation_.load() && shard.Admits(key, keyHash, size, shardBytes_);
    };
    {
        const std::lock_guard<std::mutex> lock(shard.mutex);
        if (!keeps()) return;
    }
    // Copied without the lock; whether it is kept is asked again below, as the shard may have
    // changed meanwhile.
    auto shared = std::make_shared<const std::string>(body);
    const std::lock_guard<std::mutex> lock(shard.mutex);
    // Forget() counts a write under the lock of the item's shard: a body of that item read before
    // the write either finds the count moved here, or is put first and dropped there.
    if (!keeps()) return;
    if (const auto found = shard.byKey.find(key); found != shard.byKey.end()) {
        shard.Drop(found->second);
    }
    while (shard.bytes + size > shardBytes_) shard.Drop(std::prev(shard.entries.end()));
    shard.entries.push_front(Entry{key, offset, std::move(shared),
                                   std::chrono::steady_clock::now() + lifetime_, storeCount});
    shard.byKey.emplace(shard.entries.front().key, shard.entries.begin());
    shard.bytes += size;
}

void RecordCache::Forget(const std::string& key) {
    Shard& shard = ShardOf(HashOf(key));
    const std::lock_guard<std::mutex> lock(shard.mutex);
    ++generation_;
    if (const auto found = shard.byKey.find(key); found != shard.byKey.end()) {
        shard.Drop(found->second);
    }
}

}  // namespace prixolo::service
