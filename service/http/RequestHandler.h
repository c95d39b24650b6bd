#pragma once

// What the HTTP front hands every request to. The front knows nothing of the paths; the routes
// (Routes.h) are one such handler, a test may be another.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/http/HttpMessages.h"

namespace prixolo::service {

class RequestHandler {
  public:
    virtual ~RequestHandler() = default;

    using Respond = std::function<void(Reply)>;
    // Calls `respond` once: at once or later, from any thread. Never throws.
    virtual void Handle(const HttpRequest& request, Respond respond) = 0;
    // The reply when it needs neither the store nor a wait, worked out on the I/O thread; nothing
    // sends the request on to Handle.
    virtual std::optional<Reply> QuickReply(std::string_view method, std::string_view target) = 0;
    // The reply to a request the front could not read (`status` 400, 413 or 431), in the form the
    // target's callers read.
    virtual Reply Unreadable(std::string_view target, int status, std::string_view message) = 0;
};

}  // namespace prixolo::service
