#pragma once

// One suite for every store backend. A backend instantiates it with a factory; the factory called
// twice with the same scratch folder must give two handles on the same data (a restart).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "service/store/Store.h"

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

    std::string scratchDir_;
};

inline void PrintTo(const StoreBackend& backend, std::ostream* out) { *out << backend.name; }

// For INSTANTIATE_TEST_SUITE_P's name generator.
std::string StoreBackendName(const ::testing::TestParamInfo<StoreBackend>& info);

}  // namespace prixolo::service
