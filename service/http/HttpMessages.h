#pragma once

// A request as the routes see it, and their reply, apart from the HTTP plumbing.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prixolo::service {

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
};

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    // Beyond Server, Content-Type and Content-Length: Allow, WWW-Authenticate.
    std::vector<std::pair<std::string, std::string>> headers = {};
};

}  // namespace prixolo::service
