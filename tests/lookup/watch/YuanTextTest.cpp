// The service reads a price in yuan once (service/core/Money.h: the API's target price, the CSV
// import); the program's watch client has its twin on QString (PriceFen). One table holds both
// to the same strict form.

#include <gtest/gtest.h>

#include <optional>

#include "lookup/watch/WatchTypes.h"
#include "service/core/Money.h"

namespace prixolo {
namespace {

struct YuanCase {
    const char* text;
    std::optional<std::int64_t> fen;  // nothing: not a price
};

const YuanCase kYuanCases[] = {
    {"1799.00", 179900},
    {"1799", 179900},
    {"12.5", 1250},
    {"0.01", 1},
    {"0.05", 5},
    {"007.10", 710},
    {"0", 0},
    {"100000000.00", 10'000'000'000},
    {"", std::nullopt},
    {"-1", std::nullopt},
    {"+1", std::nullopt},
    {"1.234", std::nullopt},
    {"1.", std::nullopt},
    {".5", std::nullopt},
    {"1.5.0", std::nullopt},
    {" 1799", std::nullopt},
    {"1799 ", std::nullopt},
    {"1,799.00", std::nullopt},
    {"¥1799", std::nullopt},
    {"1e3", std::nullopt},
    {"abc", std::nullopt},
    {"１７９９", std::nullopt},  // full-width digits are for shop pages only
};

TEST(YuanText, TheServiceAndTheProgramReadTheSameStrictForm) {
    for (const YuanCase& c : kYuanCases) {
        SCOPED_TRACE(c.text);
        const service::YuanReading service = service::ReadYuanText(c.text);
        EXPECT_EQ(service.status == service::YuanTextStatus::Read
                      ? std::optional<std::int64_t>(service.fen)
                      : std::nullopt,
                  c.fen);
        EXPECT_EQ(watch::PriceFen(QString::fromUtf8(c.text)), c.fen);
    }
}

TEST(YuanText, TheServiceRefusesAmountsAboveTheHighestPriceWhateverTheirLength) {
    for (const char* text :
         {"100000000.01", "999999999", "99999999999999999999999", "0000000000000100000001"}) {
        EXPECT_EQ(service::ReadYuanText(text).status, service::YuanTextStatus::AboveHighestPrice)
            << text;
    }
    EXPECT_EQ(service::ReadYuanText("000000000000100000000").fen, service::kMaxPriceFen);
}

}  // namespace
}  // namespace prixolo
