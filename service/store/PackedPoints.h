#pragma once

// An item's price history packed into one byte string, the way the SQLite store keeps it in
// item.points, so that a record is read with its row.
//
//   version byte (1), then for each point, oldest first:
//     t      zigzag varint of t minus the previous point's t (the first point's from 0); the
//            difference wraps modulo 2^64, so any increasing run of t packs
//     price  varint: 0 for no price (out of stock), else zigzag(fen) + 1
//
// Varints are little-endian base 128 in at most 10 bytes, written in the fewest bytes. Every
// int64 price but the lowest (INT64_MIN) can be stored. No points pack to no bytes.

#include <string>
#include <string_view>
#include <vector>

#include "service/store/ItemRecords.h"

namespace prixolo::service {

// `points` must be in increasing order of t. Throws StoreError when they are not, or for a price
// of INT64_MIN.
std::string PackPoints(const std::vector<PricePoint>& points);

// Reads what PackPoints wrote; no bytes (a NULL column) give no points. Anything else throws
// StoreError: an unknown version, a cut-off or overlong varint, a t that does not increase.
std::vector<PricePoint> UnpackPoints(std::string_view packed);

}  // namespace prixolo::service
