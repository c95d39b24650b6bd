#pragma once

// What each path answers, apart from the HTTP plumbing.

#include <optional>
#include <string>
#include <string_view>

#include "service/answer/LookupAnswers.h"
#include "service/metrics/Metrics.h"
#include "service/store/Store.h"

namespace prixolo::service {

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
};

class Routes {
  public:
    Routes(LookupAnswers& answers, Store& store, Metrics& metrics, Scheduler& scheduler)
        : answers_(answers), store_(store), metrics_(metrics), scheduler_(scheduler) {}

    // Never throws: a store failure answers 500.
    Reply Handle(std::string_view method, std::string_view target,
                 const std::string& clientAddress);
    // The reply when it needs neither the store nor a wait (see LookupAnswers::QuickAnswer).
    std::optional<Reply> QuickReply(std::string_view method, std::string_view target);

  private:
    LookupAnswers& answers_;
    Store& store_;
    Metrics& metrics_;
    Scheduler& scheduler_;
};

}  // namespace prixolo::service
