// The store suite against PostgreSQL: each scratch folder of the suite stands for one schema of
// the test cluster, so opening the same folder twice reopens the same data.

#include <map>
#include <memory>
#include <mutex>

#include "service/store/postgres/PgStore.h"
#include "tests/service/postgres/TestPostgres.h"
#include "tests/service/store/StoreSuite.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

using testing::ScratchSchema;

// One schema per scratch folder, dropped when the test program's tests are over (not later:
// libpq's TLS library is gone once static objects are destroyed).
class SchemasByFolder : public ::testing::Environment {
  public:
    const std::string& UriFor(const std::string& folder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<ScratchSchema>& schema = schemas_[folder];
        if (!schema) {
            schema = std::make_unique<ScratchSchema>(*testing::TestPostgresUri());
        }
        return schema->Uri();
    }

    void TearDown() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        schemas_.clear();
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<ScratchSchema>> schemas_;
};

// Owned by Google Test once registered.
SchemasByFolder* const schemas =
    static_cast<SchemasByFolder*>(::testing::AddGlobalTestEnvironment(new SchemasByFolder));

std::unique_ptr<Store> OpenPostgres(const std::string& scratchDir) {
    return std::make_unique<PgStore>(schemas->UriFor(scratchDir), CompiledHostSettings());
}

std::string PostgresUnavailable() {
    return testing::TestPostgresUri() ? std::string() : testing::kNoPostgresReason;
}

INSTANTIATE_TEST_SUITE_P(Postgres, StoreSuite,
                         ::testing::Values(StoreBackend{"Postgres", OpenPostgres,
                                                        PostgresUnavailable}),
                         StoreBackendName);

}  // namespace
}  // namespace prixolo::service
