#pragma once

// The embedded store: one SQLite file in WAL mode, one writer connection, readers on their own
// connections, the schema brought up to date by numbered migrations when it opens
// (SqliteSchema.cpp).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "service/core/FileIdentity.h"
#include "service/shops/HostSettings.h"
#include "service/store/SqliteDb.h"
#include "service/store/SqliteSnapshotReaders.h"
#include "service/store/Store.h"

namespace prixolo::service {

class SqliteStore : public Store {
  public:
    // Creates the file (not its folder) when missing. Throws StoreError.
    // `hosts`: what the links of alerts name.
    SqliteStore(const std::string& path, const HostSettings& hosts);
    ~SqliteStore() override;

    // The record source.
    bool Enrol(const ItemKey& key, EpochSeconds now) override;
    std::optional<ItemRecord> ReadRecord(const ItemKey& key) override;
    // In WAL mode readers never wait for the writer.
    bool ReadsWithoutWaiting() const override { return true; }
    // The schema's count of record changes (triggers keep it), as committed by any process:
    // marking an item asked for and the collector's bookkeeping do not move it.
    std::optional<std::uint64_t> ChangeCount() override;
    std::optional<ItemStatus> ReadStatus(const ItemKey& key) override;
    std::int64_t CountItems() override;

    // The admin view.
    bool Untrack(const ItemKey& key) override;
    void ImportPoint(const ItemKey& key, const PricePoint& point, EpochSeconds now) override;
    std::vector<ItemStatus> List() override;
    std::int64_t CountDue(EpochSeconds now, EpochSeconds askedSince) override;
    // False once the path no longer names the file opened (deleted or replaced).
    bool Healthy() override;

    // The collecting queue.
    std::vector<ClaimedItem> ClaimDue(EpochSeconds now, int limit, const std::string& instance,
                                      std::chrono::seconds lease, EpochSeconds askedSince) override;
    void RecordObservation(std::int64_t itemId, const Observation& observation,
                           EpochSeconds checkedAt, EpochSeconds nextCheckAt) override;
    void RecordBrowserObservation(std::int64_t itemId, const Observation& observation,
                                  EpochSeconds seenAt) override;
    void RecordLooks(std::int64_t itemId, const std::string& title,
                     const std::string& imageUrl) override;
    void RecordFailure(std::int64_t itemId, CollectOutcome outcome, const std::string& detail,
                       EpochSeconds checkedAt, EpochSeconds nextCheckAt) override;
    void Postpone(std::int64_t itemId, EpochSeconds nextCheckAt) override;
    EpochMillis ReserveHostSlot(const std::string& host, EpochMillis now,
                                std::chrono::milliseconds gap) override;

    // The watch list and the delivery queue (SqliteWatchStore.cpp).
    WatchPut PutWatch(const ItemKey& key, const WatchSettings& settings, EpochSeconds now) override;
    bool DeleteWatch(const ItemKey& key) override;
    std::optional<StoredWatch> ReadWatch(const ItemKey& key) override;
    std::vector<StoredWatch> ListWatches() override;
    std::vector<WatchedItem> ReadWatchedItems() override;
    std::int64_t CountWatches() override;
    std::vector<AlertNotice> ReadAlerts(std::int64_t afterId, int limit) override;
    std::vector<std::int64_t> ClaimAlertsShown(const std::vector<std::int64_t>& ids,
                                               const std::string& by, EpochMillis at) override;
    bool HoldAlertForShowing(std::int64_t alertId, const std::string& by) override;
    void EndAlertShowing(std::int64_t alertId, const std::string& by,
                         std::optional<EpochMillis> shownAt) override;
    std::int64_t RegisterChannels(const ChannelRegistration& registration) override;
    void EndChannelRegistrations(const std::string& instance, EpochSeconds now) override;
    std::vector<DeliveryTask> ClaimDueDeliveries(const std::vector<std::string>& channels,
                                                 EpochSeconds now, int limit,
                                                 const std::string& instance,
                                                 std::chrono::seconds lease) override;
    void RecordDeliveryAttempt(std::int64_t alertId, const std::string& channel,
                               const DeliveryAttempt& attempt) override;
    DeliveryCounts CountDeliveries() override;

    // Pairing a browser helper (SqlitePairingStore.cpp).
    void AddPairingCode(const std::string& code, EpochSeconds now, EpochSeconds expiresAt) override;
    bool TakePairingCode(const std::string& code, EpochSeconds now) override;
    void DropPairingCodes() override;
    void PairBrowser(const PairedBrowser& browser) override;
    std::optional<PairedBrowser> ReadPairedBrowser(const std::string& origin) override;

  private:
    // A reader connection, back to the idle ones when done.
    class ReaderLease {
      public:
        ReaderLease(SqliteStore& store, std::unique_ptr<SqliteConnection> connection)
            : store_(store), connection_(std::move(connection)) {}
        ~ReaderLease();
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;
        SqliteConnection& operator*() { return *connection_; }

      private:
        SqliteStore& store_;
        std::unique_ptr<SqliteConnection> connection_;
    };
    ReaderLease Reader();
    // Runs `work` in one write transaction of the writer, under the writer's lock and once the
    // path is found to name the file opened still; commits when `work` returns (the statements it
    // made have ended by then), rolls back when it throws.
    template <typename Work>
    std::invoke_result_t<Work&> Write(Work&& work);
    // In the writer's open transaction: the item's id, the item created due at `now` when it is
    // new (then `created`).
    // A look (with the collector's next check) or what a browser showed (without).
    void WriteObservation(std::int64_t itemId, const Observation& observation, EpochSeconds at,
                          std::optional<EpochSeconds> nextCheckAt);
    std::int64_t EnsureItem(const ItemKey& key, EpochSeconds now, bool& created);
    // In the writer's open transaction: Enrol's work, and the item's id.
    std::int64_t EnrolItem(const ItemKey& key, EpochSeconds now, bool& created);
    // In the writer's open transaction: the item's watch, if any, takes the observation and
    // its alerts are written, each with a delivery per registered channel.
    void ObserveWatched(std::int64_t itemId, const ItemKey& key,
                        const ItemObservation& observation);
    // In the writer's open transaction: the item's watch, if any, takes the history's facts.
    void RefreshWatchFacts(std::int64_t itemId);
    bool SameFile() const;
    void CheckSameFile() const;
    // The writer's hook, called once each of its commits is visible to readers.
    static int AfterWriterCommit(void* store, sqlite3* db, const char* database, int walPages);

    std::string path_;
    std::mutex writerMutex_;
    SqliteConnection writer_;
    const std::optional<FileIdentity> opened_;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
    std::atomic<std::uint64_t> writerCommits_{0};
    SqliteSnapshotReaders recordReaders_;  // for ReadRecord
    std::mutex changesMutex_;
    std::unique_ptr<SqliteConnection> changes_;  // opened on first use
    const HostSettings hosts_;                   // for the links of alerts
};

template <typename Work>
std::invoke_result_t<Work&> SqliteStore::Write(Work&& work) {
    const std::lock_guard<std::mutex> lock(writerMutex_);
    CheckSameFile();
    SqliteTransaction transaction(writer_);
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        work();
        transaction.Commit();
    } else {
        auto result = work();
        transaction.Commit();
        return result;
    }
}

}  // namespace prixolo::service
