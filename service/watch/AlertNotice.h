#pragma once

// An alert as it is kept and delivered: what happened to which item, and when.

#include <cstdint>
#include <optional>
#include <string>

#include "service/watch/AlertKind.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

struct AlertNotice {
    std::int64_t id = 0;
    EpochSeconds at{};
    std::string key;    // the item's key, "jd:100012345678"
    std::string title;  // UTF-8
    std::string link;   // the item's page
    AlertKind kind = AlertKind::BelowTarget;
    std::optional<std::int64_t> oldPriceFen;
    std::optional<std::int64_t> newPriceFen;
    // Who showed it on the user's desktop ("desktop": the service's desktop channel, "program":
    // the desktop program's tray), none while nobody has.
    std::optional<std::string> shownBy;
};

}  // namespace prixolo::service
