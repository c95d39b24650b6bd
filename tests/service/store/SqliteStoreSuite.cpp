#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "service/store/SqliteSchema.h"
#include "service/store/SqliteStore.h"
#include "tests/service/PointsText.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/WindowsSkips.h"
#include "tests/service/store/StoreSuite.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite,
                         ::testing::Values(StoreBackend{
                             "Sqlite",
                             [](const std::string& dir) -> std::unique_ptr<Store> {
                                 return std::make_unique<SqliteStore>(dir + "/prices.sqlite",
                                                                      CompiledHostSettings());
                             },
                             {}}),
                         StoreBackendName);

// Opening an existing file brings it to the latest schema and leaves its data alone.
TEST(SqliteStoreTest, RefusesAStoreFromANewerVersion) {
    const ScratchDir scratch;
    const std::string path = scratch.File("newer.sqlite");
    { SqliteStore store(path, CompiledHostSettings()); }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql =
            "PRAGMA user_version=" + std::to_string(LatestSqliteSchemaVersion() + 1);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_THROW(SqliteStore store(path, CompiledHostSettings()), StoreError);
}

// A store operation, and whether it changes what a lookup answers (and so must move the change
// count).
struct ChangeCountCase {
    const char* work;
    std::function<void()> run;
    bool moves;
};

void ExpectTheChangeCountMovesOnlyWithRecordChanges(SqliteStore& store,
                                                    const std::vector<ChangeCountCase>& cases) {
    for (const ChangeCountCase& test : cases) {
        SCOPED_TRACE(test.work);
        const std::optional<std::uint64_t> before = store.ChangeCount();
        ASSERT_TRUE(before);
        test.run();
        const std::optional<std::uint64_t> after = store.ChangeCount();
        ASSERT_TRUE(after);
        EXPECT_EQ(*after != *before, test.moves);
    }
}

// The record cache keeps records while this count stands still: every commit that changes what a
// lookup answers must move it, whoever makes it, and the commits of most lookups and checks
// (marking an item asked for, leases, check times, a look that found the same price) must not.
TEST(SqliteStoreTest, TheChangeCountMovesWithRecordChangesAndOnlyThen) {
    static constexpr EpochSeconds kNow = SecondsSinceEpoch(1797328800);
    ScratchDir scratch;
    SqliteStore store(scratch.File("prices.sqlite"), CompiledHostSettings());
    SqliteStore other(scratch.File("prices.sqlite"),
                      CompiledHostSettings());  // another process on the same file
    const ItemKey key{ItemRef{Shop::Jd, "1", ""}};
    store.Enrol(key, kNow);
    const std::int64_t itemId =
        store.ClaimDue(kNow, 1, "here", std::chrono::seconds(60), EpochSeconds{}).at(0).itemId;
    store.RecordObservation(itemId, Observation{"t", 100, "", Availability::InStock}, kNow,
                            kNow + 3600s);
    ExpectTheChangeCountMovesOnlyWithRecordChanges(
        store,
        {
            {"enrolling a new item",
             [&] {
                 store.Enrol(ItemKey{ItemRef{Shop::Jd, "2", ""}}, kNow);
             },
             false},
            {"marking a known item asked for", [&] { other.Enrol(key, kNow + 7200s); }, false},
            {"reading",
             [&] {
                 store.ReadRecord(key);
                 store.List();
             },
             false},
            {"claiming due items",
             [&] {
                 store.ClaimDue(kNow + 99999s, 5, "here", std::chrono::seconds(60), EpochSeconds{});
             },
             false},
            {"postponing a check", [&] { store.Postpone(itemId, kNow + 9000s); }, false},
            {"recording a failed look",
             [&] {
                 store.RecordFailure(itemId, CollectOutcome::NetworkError, "time-out", kNow + 1s,
                                     kNow + 3600s);
             },
             false},
            {"recording an unchanged price",
             [&] {
                 store.RecordObservation(itemId, Observation{"t", 100, "", Availability::InStock},
                                         kNow + 2s, kNow + 3600s);
             },
             false},
            {"recording a new price",
             [&] {
                 store.RecordObservation(itemId, Observation{"t", 90, "", Availability::InStock},
                                         kNow + 3s, kNow + 3600s);
             },
             true},
            {"another process recording a new title and picture",
             [&] { other.RecordLooks(itemId, "new title", "https://img.example/n.jpg"); }, true},
            {"importing a point",
             [&] {
                 other.ImportPoint(key, PricePoint{kNow - 86400s, 120}, kNow);
             },
             true},
            {"untracking the item", [&] { other.Untrack(key); }, true},
        });
}

int CountRows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// A file as the first schema left it, with `rows` written into it.
void WriteFirstVersionFile(const std::string& path, const std::string& rows) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = R"sql(
CREATE TABLE item(id INTEGER PRIMARY KEY, shop TEXT NOT NULL, shop_code TEXT NOT NULL DEFAULT '',
  shop_item_id TEXT NOT NULL, title TEXT NOT NULL DEFAULT '', image_url TEXT NOT NULL DEFAULT '',
  cur_price_fen INTEGER, cur_state INTEGER, last_requested_at INTEGER NOT NULL,
  last_checked_at INTEGER, last_success_at INTEGER, next_check_at INTEGER NOT NULL,
  fail_count INTEGER NOT NULL DEFAULT 0, last_error TEXT NOT NULL DEFAULT '',
  gone INTEGER NOT NULL DEFAULT 0, lease_owner TEXT NOT NULL DEFAULT '',
  lease_until INTEGER NOT NULL DEFAULT 0, UNIQUE(shop, shop_code, shop_item_id));
CREATE INDEX item_due ON item(next_check_at);
CREATE TABLE price_point(item_id INTEGER NOT NULL REFERENCES item(id), t INTEGER NOT NULL,
  price_fen INTEGER, PRIMARY KEY(item_id, t)) WITHOUT ROWID;
CREATE TABLE host_slot(host TEXT PRIMARY KEY, next_slot_ms INTEGER NOT NULL) WITHOUT ROWID;
PRAGMA user_version=1;
)sql" + rows;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A database as the first schema left it: the outcome only as the start of last_error, a table
// of points, no watch list.
TEST(SqliteStoreTest, AFirstVersionDatabaseGainsOutcomesAWatchListAndPackedPoints) {
    const ScratchDir scratch;
    const std::string path = scratch.File("first-version.sqlite");
    WriteFirstVersionFile(path, R"sql(
INSERT INTO item(id, shop, shop_item_id, last_requested_at, last_checked_at, next_check_at,
  last_error) VALUES (1, 'jd', '1', 0, 10, 20, 'empty: no price found on item.jd.com'),
  (2, 'jd', '2', 0, 10, 20, ''), (3, 'jd', '3', 0, NULL, 20, '');
INSERT INTO price_point VALUES (2, 12, NULL), (2, 10, 100), (2, 11, 200), (3, 5, 300);
)sql");
    {
        SqliteStore store(path, CompiledHostSettings());
        const std::vector<ItemStatus> items = store.List();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].lastOutcome, CollectOutcome::Empty);
        EXPECT_EQ(items[0].lastError, "empty: no price found on item.jd.com");
        EXPECT_EQ(items[1].lastOutcome, CollectOutcome::Ok);
        EXPECT_EQ(items[2].lastOutcome, std::nullopt);
        EXPECT_EQ(PointsText(store.ReadRecord(items[0].key)->points), "");
        EXPECT_EQ(PointsText(store.ReadRecord(items[1].key)->points), "10:100 11:200 12:-");
        EXPECT_EQ(PointsText(store.ReadRecord(items[2].key)->points), "5:300");

        // The change count follows the packed points as it followed the table.
        const ItemKey key = items[1].key;
        const std::int64_t itemId = items[1].itemId;
        ExpectTheChangeCountMovesOnlyWithRecordChanges(
            store,
            {
                {"a look that finds a new price",
                 [&] {
                     store.RecordObservation(itemId,
                                             Observation{"", 150, "", Availability::InStock},
                                             SecondsSinceEpoch(20), SecondsSinceEpoch(30));
                 },
                 true},
                {"a look that finds the same price",
                 [&] {
                     store.RecordObservation(itemId,
                                             Observation{"", 150, "", Availability::InStock},
                                             SecondsSinceEpoch(21), SecondsSinceEpoch(30));
                 },
                 false},
                // Leaves the item's current price and state as they were: only the points change.
                {"importing an older point",
                 [&] {
                     store.ImportPoint(key, {SecondsSinceEpoch(1), 50}, SecondsSinceEpoch(30));
                 },
                 true},
                {"importing the same point again",
                 [&] {
                     store.ImportPoint(key, {SecondsSinceEpoch(1), 50}, SecondsSinceEpoch(30));
                 },
                 false},
            });
        EXPECT_EQ(PointsText(store.ReadRecord(key)->points), "1:50 10:100 11:200 12:- 20:150");

        // The watch list's tables came with the migrations.
        EXPECT_EQ(store.PutWatch(key, {}, SecondsSinceEpoch(30)), WatchPut::Created);
        EXPECT_EQ(store.CountWatches(), 1);
        EXPECT_TRUE(store.Untrack(key));
    }
    // The table of points went, and its triggers with it.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%price_point%'"),
              0);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM watch"), 0);
    EXPECT_EQ(CountRows(path, "PRAGMA user_version"), LatestSqliteSchemaVersion());
}

// Points that cannot be packed stop the store from opening, with the file as it was.
TEST(SqliteStoreTest, AMigrationThatCannotPackThePointsLeavesTheFileAsItWas) {
    const ScratchDir scratch;
    const std::string path = scratch.File("unpackable.sqlite");
    WriteFirstVersionFile(path, R"sql(
INSERT INTO item(id, shop, shop_item_id, last_requested_at, next_check_at) VALUES (1, 'jd', '1', 0, 0);
INSERT INTO price_point VALUES (1, 10, 100), (1, 11, -9223372036854775808);
)sql");
    try {
        SqliteStore store(path, CompiledHostSettings());
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("价格超出可保存的范围"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(CountRows(path, "PRAGMA user_version"), 1);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM price_point"), 2);
}

// A history that no longer reads (a damaged file) fails the reads and writes of its item, which
// change nothing, and leaves the other items alone.
TEST(SqliteStoreTest, AHistoryThatCannotBeReadIsRefusedAndKeptAsItWas) {
    static constexpr EpochSeconds kNow = SecondsSinceEpoch(1797328800);
    ScratchDir scratch;
    const std::string path = scratch.File("prices.sqlite");
    SqliteStore store(path, CompiledHostSettings());
    const ItemKey damaged{ItemRef{Shop::Jd, "1", ""}};
    const ItemKey intact{ItemRef{Shop::Jd, "2", ""}};
    store.ImportPoint(damaged, {kNow, 100}, kNow);
    store.ImportPoint(intact, {kNow, 200}, kNow);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE item SET points = X'0102' WHERE shop_item_id = '1'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::int64_t damagedId = store.ReadStatus(damaged)->itemId;
    EXPECT_THROW(store.ReadRecord(damaged), StoreError);
    EXPECT_THROW(store.RecordObservation(damagedId, Observation{"", 90, "", Availability::InStock},
                                         kNow + 1s, kNow + 3600s),
                 StoreError);
    EXPECT_THROW(store.ImportPoint(damaged, {kNow + 2s, 80}, kNow), StoreError);
    EXPECT_EQ(store.ReadStatus(damaged)->lastPriceFen, 100);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM item WHERE points = X'0102'"), 1);
    EXPECT_EQ(PointsText(store.ReadRecord(intact)->points),
              std::to_string(SecondsCount(kNow)) + ":200");
}

ItemKey JdKey(int id) {
    ItemKey key;
    key.ref.shop = Shop::Jd;
    key.ref.id = std::to_string(100000000000 + id);
    return key;
}

// Every write must leave the writer without a read open, or checkpoints never catch up and the
// write-ahead log grows with every commit. Each kind of write runs alone, as an import does.
// Record readers keep a snapshot from one record to the next; whatever this store writes must
// still show in the very next record read.
TEST(SqliteStoreTest, ARecordReadShowsThisStoresLastWriteAtOnce) {
    static constexpr EpochSeconds kT0 = SecondsSinceEpoch(1700000000);
    struct Case {
        const char* write;
        std::function<void(SqliteStore&, std::int64_t itemId)> run;
        std::function<bool(const std::optional<ItemRecord>&)> shows;
    };
    const Case cases[] = {
        {"a new price",
         [](SqliteStore& store, std::int64_t itemId) {
             store.RecordObservation(itemId, Observation{"t", 90, "", Availability::InStock},
                                     kT0 + 10s, kT0 + 3600s);
         },
         [](const std::optional<ItemRecord>& record) {
             return record && record->points.size() == 2 && record->currentPriceFen == 90;
         }},
        {"a new title",
         [](SqliteStore& store, std::int64_t itemId) {
             store.RecordLooks(itemId, "new title", "https://img.example/n.jpg");
         },
         [](const std::optional<ItemRecord>& record) {
             return record && record->title == "new title";
         }},
        {"an imported point",
         [](SqliteStore& store, std::int64_t) {
             store.ImportPoint(JdKey(1), PricePoint{kT0 - 60s, 120}, kT0);
         },
         [](const std::optional<ItemRecord>& record) {
             return record && record->points.size() == 2 && record->points[0].at == kT0 - 60s;
         }},
        {"the item untracked", [](SqliteStore& store, std::int64_t) { store.Untrack(JdKey(1)); },
         [](const std::optional<ItemRecord>& record) { return !record; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.write);
        ScratchDir scratch;
        SqliteStore store(scratch.File("prices.sqlite"), CompiledHostSettings());
        store.ImportPoint(JdKey(1), PricePoint{kT0, 100}, kT0);
        const std::optional<ItemRecord> before = store.ReadRecord(JdKey(1));
        ASSERT_TRUE(before);
        ASSERT_FALSE(test.shows(before));
        test.run(store, before->itemId);
        EXPECT_TRUE(test.shows(store.ReadRecord(JdKey(1))));
    }
}

// Readers busy on other threads while the store commits go back to the idle ones with a snapshot
// from before the commit; the next record read must not take one of those.
TEST(SqliteStoreTest, ARecordReadShowsThisStoresLastWriteWhileOtherThreadsRead) {
    static constexpr EpochSeconds kT0 = SecondsSinceEpoch(1700000000);
    ScratchDir scratch;
    SqliteStore store(scratch.File("prices.sqlite"), CompiledHostSettings());
    store.ImportPoint(JdKey(1), PricePoint{kT0, 100}, kT0);
    const std::int64_t itemId = store.ReadRecord(JdKey(1))->itemId;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int n = 0; n < 3; ++n) {
        readers.emplace_back([&] {
            while (!stop) store.ReadRecord(JdKey(1));
        });
    }
    int stale = 0;
    for (int price = 1; price <= 300; ++price) {
        store.RecordObservation(itemId, Observation{"t", price, "", Availability::InStock},
                                kT0 + std::chrono::seconds(price), kT0 + 3600s);
        if (store.ReadRecord(JdKey(1))->currentPriceFen != price) ++stale;
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(stale, 0);
}

// Another process's commit shows within a reader's snapshot bound, and a record read from an
// older snapshot comes with that snapshot's change count: the lookups' cache keeps a record
// under its count, and an old record under a new count would never be read again.
TEST(SqliteStoreTest, AnotherProcesssWriteShowsSoonAndEachRecordComesWithItsOwnCount) {
    static constexpr EpochSeconds kT0 = SecondsSinceEpoch(1700000000);
    ScratchDir scratch;
    SqliteStore store(scratch.File("prices.sqlite"), CompiledHostSettings());
    SqliteStore other(scratch.File("prices.sqlite"), CompiledHostSettings());
    store.ImportPoint(JdKey(1), PricePoint{kT0, 100}, kT0);
    const std::optional<ItemRecord> first = store.ReadRecord(JdKey(1));
    ASSERT_TRUE(first && first->changeCount);
    other.ImportPoint(JdKey(1), PricePoint{kT0 + 60s, 90}, kT0);
    const std::optional<std::uint64_t> countAfter = other.ChangeCount();
    ASSERT_TRUE(countAfter);
    ASSERT_NE(*countAfter, *first->changeCount);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::optional<ItemRecord> record;
    do {
        record = store.ReadRecord(JdKey(1));
        ASSERT_TRUE(record && record->changeCount);
        const bool shows = record->points.size() == 2;
        EXPECT_EQ(*record->changeCount, shows ? *countAfter : *first->changeCount);
        if (shows) break;
    } while (std::chrono::steady_clock::now() < bound);
    EXPECT_EQ(record->points.size(), 2u);
}

// A reader left idle with its snapshot open would keep every checkpoint from reaching the end of
// the log, so the log would never be reset while another process writes.
TEST(SqliteStoreTest, AnIdleRecordReaderLetsAnotherProcesssCheckpointFinish) {
    static constexpr EpochSeconds kT0 = SecondsSinceEpoch(1700000000);
    ScratchDir scratch;
    const std::string path = scratch.File("prices.sqlite");
    SqliteStore store(path, CompiledHostSettings());
    store.ImportPoint(JdKey(1), PricePoint{kT0, 100}, kT0);
    ASSERT_TRUE(store.ReadRecord(JdKey(1)));
    SqliteStore other(path, CompiledHostSettings());
    other.ImportPoint(JdKey(2), PricePoint{kT0, 100}, kT0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < bound) {
        sqlite3_stmt* checkpoint = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr),
            SQLITE_OK);
        finished = sqlite3_step(checkpoint) == SQLITE_ROW && sqlite3_column_int(checkpoint, 0) == 0;
        sqlite3_finalize(checkpoint);
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sqlite3_close(db);
    EXPECT_TRUE(finished);
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    // The reader still answers, from a new snapshot.
    EXPECT_TRUE(store.ReadRecord(JdKey(2)));
}

TEST(SqliteStoreTest, ManyWritesKeepTheWriteAheadLogSmall) {
    static constexpr EpochSeconds kT0 = SecondsSinceEpoch(1700000000);
    const std::vector<std::pair<const char*, void (*)(SqliteStore&, int)>> writes = {
        {"import",
         [](SqliteStore& store, int i) {
             store.ImportPoint(JdKey(i), PricePoint{kT0 + std::chrono::seconds(i), 100 + i}, kT0);
         }},
        {"observation",
         [](SqliteStore& store, int i) {
             Observation seen;
             seen.priceFen = 100 + i;
             store.RecordObservation(1, seen, kT0 + std::chrono::seconds(i),
                                     kT0 + std::chrono::seconds(i) + 60s);
         }},
        {"host slot",
         [](SqliteStore& store, int i) {
             store.ReserveHostSlot("item.jd.com", EpochMillis(kT0 + std::chrono::seconds(i)),
                                   std::chrono::milliseconds(1));
         }},
        {"untrack", [](SqliteStore& store, int i) {
             store.Enrol(JdKey(i), kT0);
             store.Untrack(JdKey(i));
         }}};
    for (const bool readsBetween : {false, true}) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(std::string(name) + (readsBetween ? ", record reads between" : ""));
            ScratchDir scratch;
            const std::string path = scratch.File("prices.sqlite");
            SqliteStore store(path, CompiledHostSettings());
            store.Enrol(JdKey(-1), kT0);  // item 1
            for (int i = 0; i < 4000; ++i) {
                write(store, i);
                // Each read leaves a reader with a snapshot open, as lookups between looks do.
                if (readsBetween) store.ReadRecord(JdKey(i % 2 ? i : -1));
            }
            // SQLite checkpoints every 1000 pages (4 MB); a log far past that was never reset.
            EXPECT_LT(std::filesystem::file_size(path + "-wal"), 8u << 20);
        }
    }
}

// A store file deleted or replaced under a running service would take writes no one sees again.
TEST(SqliteStoreTest, ADeletedOrReplacedFileIsUnhealthyAndRefusesWrites) {
    if (kOnWindows) GTEST_SKIP() << kNoDeletingOpenFiles;
    const std::vector<std::pair<const char*, void (*)(const std::string&)>> mishaps = {
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
        {"replaced",
         [](const std::string& path) {
             { SqliteStore other(path + ".other", CompiledHostSettings()); }
             std::filesystem::rename(path + ".other", path);
         }},
    };
    for (const auto& [name, mishap] : mishaps) {
        SCOPED_TRACE(name);
        ScratchDir scratch;
        const std::string path = scratch.File("prices.sqlite");
        SqliteStore store(path, CompiledHostSettings());
        EXPECT_TRUE(store.Enrol(JdKey(1), SecondsSinceEpoch(1700000000)));
        EXPECT_TRUE(store.Healthy());
        mishap(path);
        EXPECT_FALSE(store.Healthy());
        EXPECT_THROW(store.Enrol(JdKey(2), SecondsSinceEpoch(1700000000)), StoreError);
        EXPECT_THROW(store.ImportPoint(JdKey(3), PricePoint{SecondsSinceEpoch(1700000000), 100},
                                       SecondsSinceEpoch(1700000000)),
                     StoreError);
    }
}

}  // namespace
}  // namespace prixolo::service
