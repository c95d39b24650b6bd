#pragma once

// Who shows an alert on the user's desktop: the program (through the watch list's API) and the
// service's desktop channel (through the delivery queue) both claim an alert before showing it,
// so that it is shown once.

#include <cstdint>
#include <string>
#include <vector>

#include "service/core/Time.h"

namespace prixolo::service {

class AlertShowing {
  public:
    virtual ~AlertShowing() = default;

    // Marks the alerts among `ids` that nobody has shown or holds for showing
    // (DeliveryQueue::HoldAlertForShowing) as shown by `by` at `at`, in one statement, so that of
    // two showers racing for an alert exactly one gets it. Answers the ids this call marked,
    // ascending; unknown ids and ids marked before are left out.
    virtual std::vector<std::int64_t> ClaimAlertsShown(const std::vector<std::int64_t>& ids,
                                                       const std::string& by, EpochMillis at) = 0;
};

}  // namespace prixolo::service
