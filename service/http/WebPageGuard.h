#pragma once

// What keeps a web page the user visits away from /api/v1/. A page can make the browser send
// requests here in two ways: cross-site, which carries the page's Origin, and, after pointing its
// own name at 127.0.0.1 (DNS rebinding), as if same-site, with that name in Host. The service
// serves no pages, so every Origin is foreign but those allowed by name; and while no token
// guards the API, only a Host that names this machine is taken. With a token the token decides:
// a page cannot know it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/shops/Loopback.h"

namespace prixolo::service {

// The host of a Host header ("localhost:18080", "[::1]:18080", "Example.ORG."): lower-cased,
// without port, brackets or a final dot. Empty for an empty header.
std::string HostOfHostHeader(std::string_view header);

// Whether a Host names loopback: IsLoopbackName (service/shops/Loopback.h), `host` as
// HostOfHostHeader gives it.

class WebPageGuard {
  public:
    // `checkHost`: whether Host is checked (no token guards the API). `ownHosts`: names or
    // addresses taken in Host besides loopback names, such as the listen address.
    WebPageGuard(bool checkHost, const std::vector<std::string>& ownHosts);

    // A browser origin that may call the API, exactly as the browser sends it in Origin, for a
    // browser extension paired with this service: "chrome-extension://<id>".
    void AllowOrigin(std::string origin);

    // Why a request with these Host and Origin headers (empty when not sent) is refused, or
    // nothing when it is let in. A request without Origin is no browser's cross-site one.
    std::optional<std::string> Refusal(std::string_view host, std::string_view origin) const;

  private:
    bool checkHost_;
    std::vector<std::string> ownHosts_;
    std::vector<std::string> allowedOrigins_;
};

}  // namespace prixolo::service
