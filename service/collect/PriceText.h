#pragma once

// Prices as shops write them ("￥1,299.00", "59.9", "4999") read into integer fen, without
// floating point.

#include <cstdint>
#include <optional>
#include <string_view>

namespace prixolo::service {

// The highest price taken as real: anything above is a misread page.
constexpr std::int64_t kMaxPriceFen = 100'000'000'00;  // one hundred million yuan

// Reads one positive amount in yuan: optional currency sign (¥ ￥ RMB CNY) and "元", thousands
// separators, at most two decimals. Nothing for anything else: signs, exponents, ranges, zero,
// amounts above kMaxPriceFen.
std::optional<std::int64_t> ParsePriceFen(std::string_view text);

}  // namespace prixolo::service
