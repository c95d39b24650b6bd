#pragma once

// Who may use /api/v1/: anyone on a loopback address; with a token (required when the service
// listens anywhere else), only a request that carries it as "Authorization: Bearer <token>".
// The token is read from a file only its owner can read and is never shown. Either way no web
// page gets in (WebPageGuard).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "service/http/WebPageGuard.h"

namespace prixolo::service {

// The token file cannot be used; what() says why, without the token.
class ApiTokenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// True for 127.0.0.0/8 and ::1. A host that is not an IP address is not loopback.
bool IsLoopbackHost(const std::string& host);

// The token in `path`: a secret file (ReadSecretFile) holding one line of 16 to 4096 visible
// ASCII characters (a final newline is dropped). Throws ApiTokenError otherwise.
std::string ReadApiToken(const std::string& path);

// True when the Authorization header's value is "Bearer <token>" with exactly this token,
// compared in constant time.
bool CarriesBearerToken(std::string_view authorization, std::string_view token);
// The token of an Authorization header's value "Bearer <token>" (the scheme's name in any case);
// nothing for any other value.
std::optional<std::string_view> BearerTokenOf(std::string_view authorization);
// Equal texts of equal length, in time that depends only on the lengths.
bool SameTextInConstantTime(std::string_view a, std::string_view b);

class ApiAccess {
  public:
    // No token: every request that is no web page's is let in (the listen address is
    // loopback), with Host naming a loopback name or one of `ownHosts`.
    explicit ApiAccess(std::optional<std::string> token = std::nullopt,
                       const std::vector<std::string>& ownHosts = {})
        : token_(std::move(token)), pages_(!token_, ownHosts) {}

    // The Authorization header's value, empty when there was none. Compared in constant time.
    bool Allows(std::string_view authorization) const;
    bool NeedsToken() const { return token_.has_value(); }

    // What keeps web pages out; a paired browser extension's origin is allowed through it.
    WebPageGuard& Pages() { return pages_; }
    const WebPageGuard& Pages() const { return pages_; }

  private:
    std::optional<std::string> token_;
    WebPageGuard pages_;
};

// The access for a service listening on `host`: a token file is required off loopback; with one
// given, its token is required on loopback too. Without one, Host may also name `host` or one of
// `ownHosts` (such as the host the program is built to ask). Throws ApiTokenError.
ApiAccess ApiAccessFor(const std::string& host, const std::string& tokenFile,
                       std::vector<std::string> ownHosts = {});

}  // namespace prixolo::service
