#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "service/core/StoreError.h"
#include "service/shops/HostSettings.h"
#include "service/store/Store.h"
#include "service/store/postgres/PgChangeListener.h"
#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgConnectionPool.h"
#include "service/store/postgres/PgError.h"

namespace prixolo::service {

struct PgStoreOptions {
    std::size_t connections = 8;                      // per instance
    std::chrono::milliseconds connectionWait{10000};  // for a free pooled connection
    std::chrono::milliseconds migrationWait{60000};   // for another instance's migration
    PgLimits limits;
    // How long the connection that hears other instances' changes may stay quiet before a round
    // trip checks that the server still hears it: a dead path to the server ends its
    // announcements without a word, and lookups would keep records that changed meanwhile.
    std::chrono::milliseconds changeListenerCheck{5000};
};

// The store on PostgreSQL, shared by any number of service instances. Opening it applies the
// missing schema migrations. Collection work is handed out with leases and per-host request
// slots live in the database, so that instances neither collect an item twice nor crowd a shop.
// Database failures throw StoreError.
class PgStore final : public Store {
  public:
    // `hosts`: what the links of alerts name.
    PgStore(const std::string& uri, const HostSettings& hosts, PgStoreOptions options = {});

    // The record source.
    bool Enrol(const ItemKey& key, EpochSeconds now) override;
    std::optional<ItemRecord> ReadRecord(const ItemKey& key) override;
    // Record changes as the schema's triggers announce them (PgChangeListener): marking an item
    // asked for and the collector's bookkeeping do not move it.
    std::optional<std::uint64_t> ChangeCount() override;
    std::optional<ItemStatus> ReadStatus(const ItemKey& key) override;
    std::int64_t CountItems() override;

    // The admin view.
    bool Untrack(const ItemKey& key) override;
    void ImportPoint(const ItemKey& key, const PricePoint& point, EpochSeconds now) override;
    std::vector<ItemStatus> List() override;
    std::int64_t CountDue(EpochSeconds now, EpochSeconds askedSince) override;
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

    // The watch list and the delivery queue (PgWatchStore.cpp).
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

    // Pairing a browser helper (PgPairingStore.cpp).
    void AddPairingCode(const std::string& code, EpochSeconds now, EpochSeconds expiresAt) override;
    bool TakePairingCode(const std::string& code, EpochSeconds now) override;
    void DropPairingCodes() override;
    void PairBrowser(const PairedBrowser& browser) override;
    std::optional<PairedBrowser> ReadPairedBrowser(const std::string& origin) override;

  private:
    // A look (with the collector's next check) or what a browser showed (without).
    void WriteObservation(std::int64_t itemId, const Observation& observation, EpochSeconds at,
                          std::optional<EpochSeconds> nextCheckAt);
    // Runs `work` on a pooled connection; a connection found lost is reopened and the work
    // tried once more (every operation here is safe to repeat).
    template <typename Work>
    auto WithConnection(Work&& work);

    // In an open transaction holding the item's row lock: the item's watch, if any, takes the
    // observation and its alerts are written, each with a delivery per registered channel.
    void ObserveWatched(PgConnection& connection, std::int64_t itemId, const ItemKey& key,
                        const ItemObservation& observation);
    // In an open transaction: the item's watch, if any, takes the history's facts.
    void RefreshWatchFacts(PgConnection& connection, std::int64_t itemId);

    PgConnectionPool pool_;
    const HostSettings hosts_;  // for the links of alerts
    PgChangeListener changes_;
};

template <typename Work>
auto PgStore::WithConnection(Work&& work) {
    try {
        PgConnectionPool::Lease connection = pool_.Acquire();
        try {
            return work(*connection);
        } catch (const PgError&) {
            if (connection->IsOpen()) {
                throw;
            }
            // The server or the network dropped the session. Repeating is harmless: a commit
            // lost in flight at worst counts one failure twice or reports an enrolment as old.
            connection->Reconnect();
            return work(*connection);
        }
    } catch (const PgError& error) {
        throw StoreError(error.what());
    }
}

}  // namespace prixolo::service
