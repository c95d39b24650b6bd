#pragma once

// The watch list's JSON API under /api/v1/:
//   PUT    /api/v1/watches              {"link", "target_price", "drop_percent", "notify_restock"}
//                                       201 new, 200 updated; the watch
//   GET    /api/v1/watches[?link=L]     {"watches":[...]}, with ?link= only that item's watch
//   DELETE /api/v1/watches/{key}        204, 404 when not watched
//   GET    /api/v1/items/{key}          the item with its points and deal; 404 when not tracked
//   GET    /api/v1/items?link=L         the same for the item a product link names (read as PUT
//                                       reads it); 400 for a link of no known shop
//   GET    /api/v1/alerts?after=&limit= {"alerts":[...]}, oldest first; limit 1..1000, default 100
//   POST   /api/v1/alerts/shown         {"ids":[1,2,3]} (at most 100): marks the alerts nobody has
//                                       shown on the desktop yet as shown by the program;
//                                       {"claimed":[1,3]}, the ids this call marked
//   GET    /api/v1/shops                the shops table and page rules (ShopTableJson.h)
//   POST   /api/v1/observations         what the browser helper read off an item page
//                                       (ObservationRequest.h), recorded as a look is; the item
//                                       as GET /api/v1/items answers it; 429 when the item was
//                                       reported too often (ObservationRate.h)
//   POST   /api/v1/pairing-codes        {} from the program: {"code","expires_at"}, 201
//   POST   /api/v1/pair                 {"code"} from an extension's origin: {"token"}; 403 for
//                                       a wrong or expired code (BrowserPairing.h)
// A request from an extension's origin not allowed by name (--browser-origin) needs its
// pairing's token as "Authorization: Bearer <token>" (else 403), except for shops and pair. A
// browser's request without Origin (Sec-Fetch-Site sent: an extension's GET, a page's no-CORS
// request) is taken only from the helper, by the origin it names in Prixolo-Helper-Origin.
// Keys are percent-decoded ("suning:0000000000%2F12345678"; a plain "/" works too). A body is
// sent as application/json. Errors are {"error":"..."}: 400 bad input, 401 no or wrong token,
// 403 a web page's request (a foreign Origin, or without a token a Host that is no loopback
// name), 404, 405 with Allow, 413 body over 64 KiB, 415 a body of another type, 429/503 when a
// new item would break the enrolment limits, 500 store failure.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/answer/ItemKeys.h"
#include "service/answer/LookupAnswers.h"
#include "service/collect/ShopRules.h"
#include "service/core/Clock.h"
#include "service/core/ItemRecorded.h"
#include "service/http/ApiAccess.h"
#include "service/http/BrowserPairing.h"
#include "service/http/HttpMessages.h"
#include "service/http/ItemViews.h"
#include "service/http/ObservationRate.h"
#include "service/store/CollectQueue.h"
#include "service/store/PairingStore.h"
#include "service/store/RecordSource.h"
#include "service/store/WatchList.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

constexpr int kDefaultAlertLimit = 100;
constexpr int kMostAlertsPerRequest = 1000;
// How long a watched item's view is kept when no look here wrote it: how late another instance's
// look (PostgreSQL) or the verdict's moving windows may show. Reading 10^3 items again takes the
// store far longer than the list's budget, so views are kept longer than a request apart.
constexpr std::chrono::seconds kItemViewLifetime(600);

class ApiRoutes {
  public:
    ApiRoutes(RecordSource& records, WatchList& watches, LookupAnswers& answers, const Clock& clock,
              ShopHosts hosts, ApiAccess access);

    // True for a target under /api/v1/.
    static bool Owns(std::string_view target);
    // {"error": message} with the status.
    static Reply Error(int status, std::string_view message);

    // Never throws: a store failure answers 500.
    Reply Handle(const HttpRequest& request);

    // To be told when an item is written, so the list shows it at once.
    ItemRecordedListener& Views() { return views_; }
    // Serves the browser helper's endpoints: observations are written as looks to
    // `observations`, pairings kept in `pairing`, the shops table read with `rules` (the rules in
    // use). Without it those endpoints answer 404.
    void ServeBrowserHelper(CollectQueue& observations, PairingStore& pairing,
                            std::function<std::shared_ptr<const ShopRules>()> rules);
    // Told when an observation from the browser was written (as the scheduler tells its
    // listeners of a look).
    void AddListener(ItemRecordedListener& listener);

    // Reads every watched item in one go and keeps the views, so that the first list after a
    // start is answered from them. A store failure is logged and leaves the reading to the list.
    void KeepWatchList();

  private:
    Reply Route(const HttpRequest& request);
    // For a request that would enrol a new item: a refusal when the enrolment limits say no.
    std::optional<Reply> RefuseEnrolment(const HttpRequest& request);
    Reply PutWatch(const HttpRequest& request);
    Reply ListWatches(const HttpRequest& request);
    Reply DeleteWatch(std::string_view encodedKey);
    Reply ItemByKey(std::string_view encodedKey);
    Reply ItemByLink(const HttpRequest& request);
    Reply Item(const ItemKey& key);
    Reply Alerts(const HttpRequest& request);
    Reply ClaimShown(const HttpRequest& request);
    Reply NoBrowserHelper();
    Reply Shops();
    Reply PostObservation(const HttpRequest& request);
    Reply IssuePairingCode();
    Reply Pair(const HttpRequest& request);
    // For a request from an extension's origin that is not allowed by name: a refusal unless the
    // extension is paired (or the path needs no pairing).
    std::optional<Reply> RefuseUnpaired(const HttpRequest& request, std::string_view origin);
    EpochSeconds Now() const { return ToSeconds(clock_.Now()); }

    RecordSource& records_;
    WatchList& watches_;
    LookupAnswers& answers_;
    const Clock& clock_;
    const ShopHosts hosts_;
    const ApiAccess access_;
    ItemViews views_;
    CollectQueue* observations_ = nullptr;
    std::unique_ptr<BrowserPairing> pairing_;
    ObservationRate observationRate_;
    std::function<std::shared_ptr<const ShopRules>()> rules_;
    std::vector<ItemRecordedListener*> listeners_;
};

}  // namespace prixolo::service
