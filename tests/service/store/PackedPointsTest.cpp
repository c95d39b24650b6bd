/*
 * Checks the byte format of packed price histories: packing and unpacking undo each other, the
 * bytes stay fixed, and both directions refuse what the format cannot hold. No points give an
 * empty blob; otherwise a version byte 1 is followed by two varints for each point. The first is
 * the zigzag of the seconds since the previous point, counted from 0 for the first point. The
 * second is 0 for no price, or the zigzag of the price plus one. Times must strictly rise.
 */
#include "service/store/PackedPoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "service/core/StoreError.h"
#include "tests/service/PointsText.h"

namespace prixolo::service {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Bytes given as a literal may hold NULs, so the length comes from the array.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so one is taken off; a zero byte written at the end of
    // the literal itself is kept.
    return std::string(text, N - 1);
}

// Points given as (seconds since 1970, price) pairs.
std::vector<PricePoint> Points(
    std::initializer_list<std::pair<std::int64_t, std::optional<std::int64_t>>> pairs) {
    std::vector<PricePoint> points;
    for (const auto& [seconds, priceFen] : pairs) {
        points.push_back(PricePoint{SecondsSinceEpoch(seconds), priceFen});
    }
    return points;
}

// Points lie about six hours apart, with i % 5 extra seconds to vary the gaps; at most 4 are
// added, so times still rise. Where i % 7 is 3 the point has no price, though `price` keeps
// moving.
std::vector<PricePoint> ManyPoints() {
    std::vector<PricePoint> points;
    std::int64_t price = 259900;
    for (int i = 0; i < 5000; ++i) {
        const bool inStock = i % 7 != 3;
        points.push_back(PricePoint{SecondsSinceEpoch(1700000000 + std::int64_t{i} * 21600 + i % 5),
                                    inStock ? std::optional<std::int64_t>(price) : std::nullopt});
        price += (i % 2 == 0 ? 1 : -1) * (i * 37 % 20000);
    }
    return points;
}

TEST(PackedPointsTest, HistoriesComeBackAsTheyWent) {
    // From kMin + 1 to kMax - 1 is 2^64 - 3 seconds, more than an int64_t holds, so the case with
    // both ends checks that such a gap survives packing.
    const struct {
        const char* name;
        std::vector<PricePoint> points;
    } cases[] = {
        {"no points", {}},
        {"one point", Points({{1797328800, 599900}})},
        {"out of stock between prices",
         Points({{1797328800, 599900}, {1797350400, std::nullopt}, {1797372000, 549900}})},
        {"only out of stock", Points({{1797328800, std::nullopt}})},
        {"free and negative prices", Points({{-5, 0}, {0, -1}, {7, -259900}})},
        {"the largest prices", Points({{1, kMax}, {2, kMin + 1}})},
        {"times at both ends of the range",
         Points({{kMin, 1}, {kMin + 1, 2}, {kMax - 1, 3}, {kMax, 4}})},
        {"seconds apart", Points({{1797328800, 1}, {1797328801, 2}, {1797328802, 3}})},
        {"many points", ManyPoints()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PointsText(UnpackPoints(PackPoints(test.points))), PointsText(test.points));
    }
}

// Stored blobs outlive this program's versions: these bytes must keep reading as they do.
TEST(PackedPointsTest, TheBytesStayAsWritten) {
    // For {64, 63}, time 64 zigzags to 128, bytes 80 01, and price 63 to 126, plus one 127, byte
    // 7f. In the last case the second time is stored as its gap of 21600 (43200, bytes c0 d1 02),
    // but the price in full (1099801, bytes 99 90 43).
    const struct {
        std::vector<PricePoint> points;
        std::string bytes;
    } cases[] = {
        {{}, ""},
        {Points({{1, 0}, {3, std::nullopt}}), Bytes("\x01\x02\x01\x04\x00")},
        {Points({{-1, -1}}), Bytes("\x01\x01\x02")},
        {Points({{64, 63}}), Bytes("\x01\x80\x01\x7f")},
        {Points({{1797328800, 599900}, {1797350400, 549900}}),
         Bytes("\x01\xc0\xbe\x88\xb2\x0d\xb9\x9d\x49\xc0\xd1\x02\x99\x90\x43")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(PointsText(test.points));
        EXPECT_EQ(PackPoints(test.points), test.bytes);
        EXPECT_EQ(PointsText(UnpackPoints(test.bytes)), PointsText(test.points));
    }
}

TEST(PackedPointsTest, MalformedBytesAreRefused) {
    const std::string tenBytesOfMax =
        PackPoints(Points({{kMax, 1}}));  // zigzag(max) needs ten bytes
    // Each value has one spelling: 82 00 would mean 2, which is written 02, so the longer form is
    // refused. Nine varint bytes carry 63 bits, leaving one for the tenth, so 02 there is too
    // large.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an unknown version", Bytes("\x02\x02\x01")},
        {"version 0", Bytes("\x00\x02\x01")},
        {"a time without a price", Bytes("\x01\x02")},
        {"a time cut off", Bytes("\x01\x80")},
        {"a price cut off", Bytes("\x01\x02\x80\x80")},
        {"a varint of eleven bytes", Bytes("\x01\x80\x80\x80\x80\x80\x80\x80\x80\x80\x81\x00\x01")},
        {"a varint past 64 bits", Bytes("\x01\x80\x80\x80\x80\x80\x80\x80\x80\x80\x02\x01")},
        {"a varint ending in a zero byte", Bytes("\x01\x82\x00\x01")},
        {"a price ending in a zero byte", Bytes("\x01\x02\xff\x00")},
        {"the same time twice", Bytes("\x01\x02\x01\x00\x01")},
        {"a time going back", Bytes("\x01\x04\x01\x01\x01")},
        {"a time past the largest", tenBytesOfMax + Bytes("\x02\x01")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            const std::vector<PricePoint> points = UnpackPoints(test.bytes);
            ADD_FAILURE() << "read as " << PointsText(points);
        } catch (const StoreError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("价格记录的存储格式有误", 0), 0u)
                << error.what();
        }
    }
}

// What could not be read back is not written.
TEST(PackedPointsTest, HistoriesThatCannotBeReadBackAreNotPacked) {
    // The zigzag of kMin is 2^64 - 1, and adding one wraps to 0, the mark for no price, so it
    // would read back as out of stock.
    const struct {
        const char* name;
        std::vector<PricePoint> points;
    } cases[] = {
        {"out of order", Points({{20, 1}, {10, 2}})},
        {"the same time twice", Points({{10, 1}, {10, 2}})},
        {"the lowest price", Points({{10, kMin}})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(PackPoints(test.points), StoreError);
    }
}

}  // namespace
}  // namespace prixolo::service
