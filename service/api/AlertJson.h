#pragma once

// An alert as the JSON API and the JSON webhook write it:
// {"id":7,"at":"2026-12-15T08:00:00Z","key":"jd:100012345678","title":"...","link":"...",
//  "kind":"below_target","old_price":"1899.00","new_price":"1799.00","shown":false}; an unknown
// price is null; "shown" is whether the service's desktop channel or the program has shown it on
// the user's desktop.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/api/JsonWriter.h"
#include "service/watch/AlertNotice.h"

namespace prixolo::service {

void WriteAlert(JsonWriter& json, const AlertNotice& alert);
std::string AlertJsonText(const AlertNotice& alert);
// {"alerts":[...]}, in the given order (oldest first).
std::string AlertListJsonText(const std::vector<AlertNotice>& alerts);

// {"claimed":[1,3]}: the alerts a claim to show them marked, ascending.
std::string ClaimedJsonText(const std::vector<std::int64_t>& ids);

// A price in fen as the API writes it: "1799.00", or null.
void WritePrice(JsonWriter& json, const std::optional<std::int64_t>& fen);

}  // namespace prixolo::service
