#pragma once

// How often keys were asked for lately, estimated in a fixed, small room: a count-min sketch of
// 4-bit counters, four rows, all halved after a window of counts so that old popularity fades.
// Not thread-safe: its owner locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prixolo::service {

class FrequencySketch {
  public:
    // Sized for telling apart about `entries` keys kept at a time.
    explicit FrequencySketch(std::size_t entries);

    void Count(std::uint64_t keyHash);
    unsigned Estimate(std::uint64_t keyHash) const;

  private:
    static constexpr std::size_t kRows = 4;
    using Cells = std::array<std::size_t, kRows>;  // a key's counter in each row

    Cells CellsOf(std::uint64_t keyHash) const;
    unsigned At(std::size_t cell) const;

    const std::size_t rowWidth_;  // counters a row, a power of two
    const std::size_t window_;
    std::size_t counted_ = 0;           // since the last halving
    std::vector<std::uint64_t> words_;  // sixteen counters to a word, row after row
};

}  // namespace prixolo::service
