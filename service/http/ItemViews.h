#pragma once

// What the watch list shows of an item, made from the store's record and status: the summary,
// the deal verdict and the health, and the watch's JSON written from them. Kept per item, because
// the list asks for every watched item on each request; an entry goes when the item is written
// here (ItemRecorded) and after a lifetime, so writes by other instances or admin commands and
// the verdict's moving windows show in time.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "service/answer/ItemKeys.h"
#include "service/api/WatchJson.h"
#include "service/core/ItemRecorded.h"
#include "service/store/RecordSource.h"
#include "service/store/WatchList.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

struct ItemHealth {
    WatchHealth health = WatchHealth::Ok;
    std::string reason;  // why, when failing
};

// shop_off when the shop's rules are off, gone when the shop says the item is no more, failing
// when the last look did not work (a broken rule's empty pages too), else ok.
ItemHealth HealthOf(const ItemStatus& status);

std::vector<HistoryPoint> HistoryOf(const ItemRecord& record);

// The summary of an item: in stock when its latest point has a price; lowest and highest over the
// whole history, each dated by the last time the price came to it (pricing/LastReached.h).
ItemSummary SummaryOf(const ItemRecord& record, const std::optional<ItemStatus>& status,
                      std::string link);

struct ItemView {
    ItemSummary summary;
    DealVerdict deal;
    ItemHealth health;
};

ItemView ViewOf(const ItemRecord& record, const std::optional<ItemStatus>& status,
                const HostSettings& hosts, EpochSeconds now);

// The watch as the list shows it: the item's view with the watch's settings; a watch whose item
// is no longer in the store shows as gone (it can still be removed).
WatchView WatchViewOf(const StoredWatch& watch, std::optional<ItemView> item,
                      const HostSettings& hosts);

class ItemViews : public ItemRecordedListener {
  public:
    ItemViews(RecordSource& records, WatchList& watches, ShopHosts hosts,
              std::chrono::seconds lifetime)
        : records_(records), watches_(watches), hosts_(std::move(hosts)), lifetime_(lifetime) {}

    // The watch's JSON object (WriteWatch) at `now`. The text is kept with the item's view while
    // the watch stays as it was, so a list of kept items is only copied. Throws on a store
    // failure.
    std::string WatchText(const StoredWatch& watch, EpochSeconds now);
    // WatchText of each watch, in order. When many of their items are not kept (the first list
    // after a start), every watched item is read in one batch instead of one by one.
    std::vector<std::string> WatchTexts(const std::vector<StoredWatch>& watches, EpochSeconds now);

    void ItemRecorded(const ItemKey& key) override;

  private:
    struct Entry {
        ItemView view;
        EpochSeconds madeAt{};
        std::optional<StoredWatch> watch;  // the one `watchText` was written for
        std::string watchText;
    };

    std::optional<ItemView> Make(const ItemKey& key, EpochSeconds now);
    // The text from the kept entry, else from `read` (the item as read while the generation was
    // `readGeneration`), else from the store.
    std::string Text(const StoredWatch& watch, EpochSeconds now, std::optional<ItemView> read,
                     std::uint64_t readGeneration);
    bool Fresh(const Entry& entry, EpochSeconds now) const {
        return now >= entry.madeAt && now - entry.madeAt < lifetime_;
    }

    RecordSource& records_;
    WatchList& watches_;
    const ShopHosts hosts_;
    const std::chrono::seconds lifetime_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // Bumped by every ItemRecorded: a view read before a write is not kept after it.
    std::uint64_t generation_ = 0;
};

}  // namespace prixolo::service
