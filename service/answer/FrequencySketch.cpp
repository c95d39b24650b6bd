#include "service/answer/FrequencySketch.h"

#include <algorithm>

namespace prixolo::service {

namespace {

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

// The keys one sketch sees may share their hash's low bits (the record cache picks a shard by
// them): each row takes its counter from a mix of the whole hash.
std::uint64_t Mixed(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58'476D'1CE4'E5B9;
    value ^= value >> 27;
    value *= 0x94D0'49BB'1331'11EB;
    return value ^ (value >> 31);
}

}  // namespace

FrequencySketch::FrequencySketch(std::size_t entries)
    : rowWidth_(PowerOfTwoAtLeast(std::max(entries, kFewestEntries) * kCountersPerEntryAndRow)),
      window_(std::max(entries, kFewestEntries) * kWindowPerEntry),
      words_(kRows * rowWidth_ / kCountersPerWord, 0) {}

FrequencySketch::Cells FrequencySketch::CellsOf(std::uint64_t keyHash) const {
    Cells cells{};
    for (std::size_t row = 0; row < kRows; ++row) {
        const std::uint64_t bits = Mixed(keyHash + row * 0x9E37'79B9'7F4A'7C15);
        cells[row] = row * rowWidth_ + (bits & (rowWidth_ - 1));
    }
    return cells;
}

unsigned FrequencySketch::At(std::size_t cell) const {
    return static_cast<unsigned>((words_[cell / kCountersPerWord] >> ShiftOf(cell)) & kCounterMask);
}

unsigned FrequencySketch::Estimate(std::uint64_t keyHash) const {
    unsigned least = kMostCount;
    for (const std::size_t cell : CellsOf(keyHash)) least = std::min(least, At(cell));
    return least;
}

void FrequencySketch::Count(std::uint64_t keyHash) {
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

}  // namespace prixolo::service
