#include "service/collect/PriceText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace prixolo::service {
namespace {

struct PriceCase {
    std::string text;
    std::optional<std::int64_t> fen;
};

class PriceTextTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTextTest, ReadsYuanIntoFenOrRefuses) {
    EXPECT_EQ(ParsePriceFen(GetParam().text), GetParam().fen) << "text: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Prices, PriceTextTest,
    ::testing::Values(
        // As shops write them.
        PriceCase{"4999.00", 499900}, PriceCase{"59.9", 5990}, PriceCase{"4999", 499900},
        PriceCase{"\xEF\xBF\xA5"
                  "1,299.00",
                  129900},
        PriceCase{"\xC2\xA5 36.50", 3650}, PriceCase{" 12.34\xE5\x85\x83 ", 1234},
        PriceCase{"\xC2\xA0"
                  "0.01",
                  1},
        PriceCase{"1,234,567.89", 123456789}, PriceCase{"100000000", 10000000000},
        // Not a price, or not one to believe.
        PriceCase{"abc", std::nullopt}, PriceCase{"-1", std::nullopt},
        PriceCase{"-1.00", std::nullopt}, PriceCase{"1e309", std::nullopt},
        PriceCase{"1E3", std::nullopt}, PriceCase{"0", std::nullopt},
        PriceCase{"0.00", std::nullopt}, PriceCase{"", std::nullopt}, PriceCase{".5", std::nullopt},
        PriceCase{"5.", std::nullopt}, PriceCase{"5.123", std::nullopt},
        PriceCase{"59.00-99.00", std::nullopt}, PriceCase{"1,23", std::nullopt},
        PriceCase{"12,345,67", std::nullopt}, PriceCase{"100000000.01", std::nullopt},
        PriceCase{"99999999999999999999999999", std::nullopt}, PriceCase{"+5", std::nullopt},
        PriceCase{"NaN", std::nullopt}, PriceCase{"5 5", std::nullopt}));

}  // namespace
}  // namespace prixolo::service
