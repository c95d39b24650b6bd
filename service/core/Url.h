#pragma once

// The one reading of web addresses in the service, over libcurl's URL parser: every host
// comparison (shop links, templates, redirects, politeness gates) goes through it, so no two
// places can read one address as two hosts.

#include <optional>
#include <string>

namespace prixolo::service {

struct WebUrl {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address keeps its brackets
    int port = 0;        // as written, or the scheme's default
    bool portWritten = false;
    bool userInfo = false;  // a user name or password before the host
    std::string rest;       // from the first "/", "?" or "#" after the host on, as written

    // True when nothing in the authority could make two readers see two hosts: no user name or
    // password, and a plain host name or IPv4 address (no brackets, no escapes).
    bool PlainHost() const;
    // True when the port is the scheme's own (80 for http, 443 for https).
    bool DefaultPort() const;
};

// The parts of an absolute http or https URL ("HTTP://Host:8080/x" too); nothing for any other
// scheme, a relative address, a backslash in the authority or what libcurl cannot parse.
std::optional<WebUrl> ParseWebUrl(const std::string& url);

// The lower-case host of an http or https URL, without port: "item.jd.com"; empty if none.
std::string HostOf(const std::string& url);

// Scheme, host and port of an absolute URL of any scheme ("smtps://mail.example.com:465"), as
// libcurl reads them (the scheme lower case, the host as written, an IPv6 host in brackets, the
// port only when written); nothing for what it cannot read.
struct UrlAuthority {
    std::string scheme;
    std::string host;  // empty when the URL names none
    std::string port;  // empty when none is written
    // "scheme://host[:port]": what logs may show of a URL that could carry a secret.
    std::string Origin() const;
};
std::optional<UrlAuthority> ParseUrlAuthority(const std::string& url);

// True when host is domain or one of its sub-domains ("www.jd.com" is within "jd.com").
bool HostWithinDomain(const std::string& host, const std::string& domain);

}  // namespace prixolo::service
