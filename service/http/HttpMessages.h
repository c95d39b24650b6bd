#pragma once

// A request as the routes see it, and their reply, apart from the HTTP plumbing.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prixolo::service {

inline constexpr char kHelperOriginHeader[] = "Prixolo-Helper-Origin";

struct HttpRequest {
    std::string_view method;
    std::string_view target;
    std::string_view body;
    std::string_view authorization;  // the header's value; empty when not sent
    std::string clientAddress;
    // These headers' values, empty when not sent.
    std::string_view host = {};
    std::string_view origin = {};
    std::string_view contentType = {};
    // Sec-Fetch-Site, which browsers send with every request and other clients do not.
    std::string_view fetchSite = {};
    // Prixolo-Helper-Origin: the browser helper's own origin, which it names on requests its
    // browser sends without Origin (GET). A page cannot set it without a CORS preflight, which
    // the service never grants.
    std::string_view helperOrigin = {};
};

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    // Beyond Server, Content-Type and Content-Length: Allow, WWW-Authenticate.
    std::vector<std::pair<std::string, std::string>> headers = {};
};

}  // namespace prixolo::service
