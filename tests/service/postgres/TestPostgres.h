#pragma once

// Access to the test cluster named by PRIXOLO_TEST_POSTGRES_URI, and a private schema per test
// so that tests never see each other's tables, also when ctest runs them in parallel.

#include <optional>
#include <string>

namespace prixolo::service::testing {

std::optional<std::string> TestPostgresUri();

inline constexpr const char* kNoPostgresReason =
    "PRIXOLO_TEST_POSTGRES_URI is unset; scripts/with-postgres.sh starts a private cluster and "
    "sets it";

// A fresh, empty schema, dropped with everything in it at the end of the test. Uri() connects
// with the schema as the search path, so unqualified table names land in it.
class ScratchSchema {
  public:
    explicit ScratchSchema(std::string baseUri);
    ~ScratchSchema();
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Uri() const { return uri_; }

  private:
    std::string baseUri_;
    std::string name_;
    std::string uri_;
};

}  // namespace prixolo::service::testing

// Skips the current test when no cluster is configured; gives the base URI otherwise.
#define PRIXOLO_POSTGRES_URI_OR_SKIP(variable)                          \
    const std::optional<std::string> variable##Optional =               \
        ::prixolo::service::testing::TestPostgresUri();                 \
    if (!variable##Optional) {                                          \
        GTEST_SKIP() << ::prixolo::service::testing::kNoPostgresReason; \
    }                                                                   \
    const std::string variable = *variable##Optional
