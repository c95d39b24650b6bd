#pragma once

// What each path answers, apart from the HTTP plumbing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/answer/LookupAnswers.h"
#include "service/core/Clock.h"
#include "service/http/ApiRoutes.h"
#include "service/http/HttpMessages.h"
#include "service/metrics/Metrics.h"
#include "service/schedule/Backoff.h"
#include "service/store/AdminView.h"

namespace prixolo::service {

class Routes {
  public:
    Routes(LookupAnswers& answers, ApiRoutes& api, AdminView& store, Metrics& metrics,
           const Clock& clock, const ScheduleSettings& schedule)
        : answers_(answers),
          api_(api),
          store_(store),
          metrics_(metrics),
          clock_(clock),
          schedule_(schedule) {}

    using Respond = std::function<void(Reply)>;
    // Calls `respond` once: at once, or for the first lookup of an item after its first look,
    // from another thread. Never throws: a store failure answers 500.
    void Handle(const HttpRequest& request, Respond respond);
    // The reply when it needs neither the store nor a wait (see LookupAnswers::QuickAnswer).
    std::optional<Reply> QuickReply(std::string_view method, std::string_view target);

  private:
    Reply Health();
    Reply MetricsText();

    LookupAnswers& answers_;
    ApiRoutes& api_;
    AdminView& store_;
    Metrics& metrics_;
    const Clock& clock_;
    const ScheduleSettings schedule_;
};

}  // namespace prixolo::service
