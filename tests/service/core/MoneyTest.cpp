/*
 * Checks how an amount in whole fen is written as yuan with two decimals, out to both ends of the
 * 64-bit range.
 */
#include "service/core/Money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace prixolo::service {
namespace {

TEST(YuanTextTest, TwoDecimalsFromWholeFen) {
    // -5 must keep its sign though its yuan part is zero, and INT64_MIN has no positive
    // counterpart in 64 bits, so simply negating it would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0.00"},
                                                          {5, "0.05"},
                                                          {100, "1.00"},
                                                          {199999, "1999.99"},
                                                          {-5, "-0.05"},
                                                          {INT64_MIN, "-92233720368547758.08"},
                                                          {INT64_MAX, "92233720368547758.07"}};
    for (const auto& [fen, text] : cases) EXPECT_EQ(YuanText(fen), text) << fen;
}

}  // namespace
}  // namespace prixolo::service
