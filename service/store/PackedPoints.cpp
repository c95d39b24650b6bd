#include "service/store/PackedPoints.h"

#include <cstdint>
#include <limits>

#include "service/core/StoreError.h"

namespace prixolo::service {
namespace {

constexpr unsigned char kVersion = 1;
constexpr unsigned kLastShift = 63;  // of a varint's tenth byte

[[noreturn]] void Malformed(const std::string& why) {
    throw StoreError("价格记录的存储格式有误: " + why);
}

std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads varints from a byte range, never past its end.
class VarintReader {
  public:
    explicit VarintReader(std::string_view bytes)
        : at_(reinterpret_cast<const unsigned char*>(bytes.data())), end_(at_ + bytes.size()) {}

    bool AtEnd() const { return at_ == end_; }

    std::uint64_t Next() {
        if (at_ == end_) Malformed("数据不完整");
        const unsigned char first = *at_++;
        if (first < 0x80) return first;  // no price, a small step
        return Rest(first);
    }

  private:
    std::uint64_t Rest(unsigned char first) {
        std::uint64_t value = first & 0x7f;
        for (unsigned shift = 7;; shift += 7) {
            if (at_ == end_) Malformed("数据不完整");
            const unsigned char byte = *at_++;
            // The tenth byte holds bit 63 alone; anything more does not fit 64 bits.
            if (shift == kLastShift && byte != 1) Malformed("数字编码过长");
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (byte < 0x80) {
                // A last byte of 0 adds nothing: the number had a shorter form.
                if (byte == 0) Malformed("数字编码过长");
                return value;
            }
        }
    }

    const unsigned char* at_;
    const unsigned char* end_;
};

// Every varint ends with the one byte of it below 0x80, and a point is two varints.
std::size_t CountPoints(std::string_view body) {
    std::size_t ends = 0;
    for (const char byte : body) ends += static_cast<unsigned char>(byte) < 0x80;
    return ends / 2;
}

}  // namespace

std::string PackPoints(const std::vector<PricePoint>& points) {
    if (points.empty()) return {};
    std::string packed;
    // Six hours and a price of a few hundred yuan take three bytes each.
    packed.reserve(1 + points.size() * 6);
    packed.push_back(static_cast<char>(kVersion));
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PricePoint& point = points[i];
        const std::int64_t at = SecondsCount(point.at);
        if (i > 0 && at <= previous) {
            throw StoreError("价格记录的时间没有递增, 无法保存");
        }
        const auto step = static_cast<std::int64_t>(static_cast<std::uint64_t>(at) -
                                                    static_cast<std::uint64_t>(previous));
        PutVarint(packed, ZigZag(step));
        if (!point.priceFen) {
            PutVarint(packed, 0);
        } else if (*point.priceFen == std::numeric_limits<std::int64_t>::min()) {
            throw StoreError("价格超出可保存的范围");
        } else {
            PutVarint(packed, ZigZag(*point.priceFen) + 1);
        }
        previous = at;
    }
    return packed;
}

std::vector<PricePoint> UnpackPoints(std::string_view packed) {
    if (packed.empty()) return {};
    if (static_cast<unsigned char>(packed.front()) != kVersion) {
        Malformed("未知的版本 " + std::to_string(static_cast<unsigned char>(packed.front())));
    }
    const std::string_view body = packed.substr(1);
    std::vector<PricePoint> points;
    points.reserve(CountPoints(body));
    VarintReader reader(body);
    std::int64_t previous = 0;
    while (!reader.AtEnd()) {
        const std::int64_t step = UnZigZag(reader.Next());
        const auto at = static_cast<std::int64_t>(static_cast<std::uint64_t>(previous) +
                                                  static_cast<std::uint64_t>(step));
        if (!points.empty() && at <= previous) Malformed("时间没有递增");
        const std::uint64_t price = reader.Next();
        points.push_back(PricePoint{
            SecondsSinceEpoch(at),
            price == 0 ? std::nullopt : std::optional<std::int64_t>(UnZigZag(price - 1))});
        previous = at;
    }
    return points;
}

}  // namespace prixolo::service
