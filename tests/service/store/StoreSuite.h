#pragma once

// One suite for every store backend. A backend instantiates it with a factory; the factory called
// twice with the same scratch folder must give two handles on the same data (a restart).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "service/store/Store.h"
#include "tests/service/ScratchDir.h"

namespace prixolo::service {

struct StoreBackend {
    std::string name;
    std::function<std::unique_ptr<Store>(const std::string& scratchDir)> open;
    // When set and it gives a reason, the backend's tests are skipped with it (a database
    // server the environment does not provide).
    std::function<std::string()> unavailable;
};

class StoreSuite : public ::testing::TestWithParam<StoreBackend> {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<Store> Open() { return GetParam().open(scratchDir_); }

    std::unique_ptr<ScratchDir> scratch_;
    std::string scratchDir_;
};

inline void PrintTo(const StoreBackend& backend, std::ostream* out) { *out << backend.name; }

// For INSTANTIATE_TEST_SUITE_P's name generator.
std::string StoreBackendName(const ::testing::TestParamInfo<StoreBackend>& info);

// What the suites' cases start from: a moment, the collectors' lease, an item's key and a look.
inline constexpr EpochSeconds kT0 = SecondsSinceEpoch(1797328800);
inline constexpr std::chrono::seconds kLease(300);
ItemKey Key(Shop shop, const std::string& id, const std::string& shopCode = {});
// A look that found `title` and `imageUrl`, in stock at `priceFen` or, without one, out of stock.
Observation Observed(std::optional<std::int64_t> priceFen, const std::string& title,
                     const std::string& imageUrl = {});

}  // namespace prixolo::service
