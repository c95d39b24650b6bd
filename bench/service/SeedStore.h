#pragma once

// Fills a fresh SQLite store with made-up history quickly (one transaction), for benchmarks:
// JD items 100000000000, 100000000001, ... each with `pointsPerItem` price changes six hours
// apart. Items are not due for a day, so a service on this store does not start collecting.

#include <cstdint>
#include <string>

namespace prixolo::service::bench {

constexpr std::int64_t kFirstItemId = 100000000000;

void SeedStore(const std::string& path, int items, int pointsPerItem);

}  // namespace prixolo::service::bench
