#include <sqlite3.h>

#include "tests/service/StoreSuite.h"
#include "service/store/SqliteStore.h"

namespace prixolo::service {
namespace {

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite,
                         ::testing::Values(StoreBackend{
                             "Sqlite",
                             [](const std::string& dir) -> std::unique_ptr<Store> {
                                 return std::make_unique<SqliteStore>(dir + "/prices.sqlite");
                             }}),
                         StoreBackendName);

// Opening an existing file brings it to the latest schema and leaves its data alone.
TEST(SqliteStoreTest, RefusesAStoreFromANewerVersion) {
    const std::string path = ::testing::TempDir() + "/prixolo-newer.sqlite";
    std::remove(path.c_str());
    { SqliteStore store(path); }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql =
            "PRAGMA user_version=" + std::to_string(SqliteStore::LatestSchemaVersion() + 1);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_THROW(SqliteStore store(path), StoreError);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace prixolo::service
