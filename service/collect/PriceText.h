#pragma once

// Prices as shops write them ("￥1,299.00", "59.9", "4999", "149.00 - 159.00", "1299.00起") read
// into integer fen, without floating point.

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/core/Money.h"

namespace prixolo::service {

// Reads a positive amount in yuan: optional currency sign (¥ ￥ &yen; RMB CNY), "元" or "起"
// ("from") after it, thousands separators, at most two decimals; full-width digits, points,
// commas and spaces read as their ASCII forms. A range ("149.00 - 159.00", "5499-6799",
// "10~20") is its lowest price, as shops show ranges for items with variants. Nothing for
// anything else: signs, exponents, zero, amounts above kMaxPriceFen.
std::optional<std::int64_t> ParsePriceFen(std::string_view text);

}  // namespace prixolo::service
