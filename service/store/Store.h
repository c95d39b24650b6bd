#pragma once

// Where the service keeps items and their price history. SQLite is the embedded default;
// PostgreSQL serves several instances. Both implement every role with the same schema; each
// user of the store takes only its role: the scheduler the CollectQueue, lookups the
// RecordSource, the watch list's API the WatchList, alert delivery the DeliveryQueue, the
// operator's commands, health and metrics the AdminView, pairing the browser helper the
// PairingStore.
// Times are whole seconds since 1970 UTC; amounts are integer fen.

#include "service/store/AdminView.h"
#include "service/store/CollectQueue.h"
#include "service/store/DeliveryQueue.h"
#include "service/store/PairingStore.h"
#include "service/store/WatchList.h"

namespace prixolo::service {

class Store : public CollectQueue,
              public AdminView,
              public WatchList,
              public DeliveryQueue,
              public PairingStore {};

}  // namespace prixolo::service
