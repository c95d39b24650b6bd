#pragma once

// What each path answers, apart from the HTTP plumbing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/answer/LookupAnswers.h"
#include "service/core/Clock.h"
#include "service/http/ApiRoutes.h"
#include "service/http/HttpMessages.h"
#include "service/http/RequestHandler.h"
#include "service/metrics/Metrics.h"
#include "service/store/AdminView.h"

namespace prixolo::service {

class Routes : public RequestHandler {
  public:
    // `pauseAfter`: items not asked for this long are paused, and not counted as due.
    Routes(LookupAnswers& answers, ApiRoutes& api, AdminView& store, Metrics& metrics,
           const Clock& clock, std::chrono::seconds pauseAfter)
        : answers_(answers),
          api_(api),
          store_(store),
          metrics_(metrics),
          clock_(clock),
          pauseAfter_(pauseAfter) {}

    // Calls `respond` once: at once, or for the first lookup of an item after its first look,
    // from another thread. Never throws: a store failure answers 500.
    void Handle(const HttpRequest& request, Respond respond) override;
    // The reply when it needs neither the store nor a wait (see LookupAnswers::QuickAnswer).
    std::optional<Reply> QuickReply(std::string_view method, std::string_view target) override;
    // The API answers in JSON, everything else in plain text.
    Reply Unreadable(std::string_view target, int status, std::string_view message) override;

  private:
    Reply Health();
    Reply MetricsText();

    LookupAnswers& answers_;
    ApiRoutes& api_;
    AdminView& store_;
    Metrics& metrics_;
    const Clock& clock_;
    const std::chrono::seconds pauseAfter_;
};

}  // namespace prixolo::service
