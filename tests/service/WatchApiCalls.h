#pragma once

// The calls the end-to-end tests make on a running service's watch list and counts.

#include <string>

namespace prixolo::service {

// PUT /api/v1/watches of `link` with a target price ("4600.00"); returns the HTTP status.
int PutWatchWithTarget(int port, const std::string& link, const std::string& targetPrice);
// How many alerts of `kind` ("below_target") GET /api/v1/alerts lists.
int CountAlerts(int port, const std::string& kind);
// How many alerts GET /api/v1/alerts lists as shown on the desktop.
int CountShownAlerts(int port);
// POST /api/v1/alerts/shown of the alerts `idsJson` ("[1,2]"), as the desktop program claims
// them; returns the answer's body (the ids it got).
std::string ClaimShown(int port, const std::string& idsJson);
// prixolo_alert_deliveries{state=...} from /metrics; -1 when it is not there.
long DeliveriesIn(int port, const std::string& state);

}  // namespace prixolo::service
