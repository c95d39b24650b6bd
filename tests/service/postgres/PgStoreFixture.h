#pragma once

// A fresh schema per test and stores opened on it, each with its own connections, as separate
// service instances would have.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgStore.h"
#include "tests/service/postgres/TestPostgres.h"

namespace prixolo::service::testing {

class PgStoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        PRIXOLO_POSTGRES_URI_OR_SKIP(uri);
        schema_.emplace(uri);
    }

    std::unique_ptr<PgStore> OpenInstance() const {
        PgStoreOptions options;
        options.connections = 2;
        return std::make_unique<PgStore>(schema_->Uri(), CompiledHostSettings(), options);
    }

    PgConnection Connect() const { return PgConnection(schema_->Uri()); }

    std::optional<ScratchSchema> schema_;
};

inline ItemKey JdKey(const std::string& id) { return ItemKey{ItemRef{Shop::Jd, id, ""}}; }

}  // namespace prixolo::service::testing
