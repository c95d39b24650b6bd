// UnpackPoints on any bytes: StoreError, or points in increasing order of t that pack back to the
// very same bytes (the reading is strict, so no two blobs give one history). AddressSanitizer
// catches a read past the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/StoreError.h"
#include "service/store/PackedPoints.h"
#include "tests/fuzz/FuzzSupport.h"

namespace prixolo {
namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<service::PricePoint> points;
    try {
        points = service::UnpackPoints(bytes);
    } catch (const service::StoreError&) {
        return 0;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        Require(points[i - 1].at < points[i].at, "times out of order");
    }
    // A version byte alone reads as no points, which pack to no bytes.
    const std::string packed = service::PackPoints(points);
    Require(packed == bytes || (points.empty() && size == 1), "read a blob that packs otherwise");
    return 0;
}

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
