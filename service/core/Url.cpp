#include "service/core/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace prixolo::service {

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// One part of the parsed URL; nothing when it is absent.
std::optional<std::string> Part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    CurlText value;
    if (curl_url_get(handle, part, &value.text, flags) != CURLUE_OK || !value.text) {
        return std::nullopt;
    }
    return std::string(value.text);
}

// What libcurl reads in "scheme://authority/".
struct AuthorityParts {
    std::string host;
    int port = 0;
    bool portWritten = false;
    bool userInfo = false;
};

std::optional<AuthorityParts> ReadAuthority(const std::string& schemeAndAuthority) {
    const UrlHandle handle(curl_url());
    if (!handle) return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, schemeAndAuthority.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::optional<std::string> host = Part(handle.get(), CURLUPART_HOST);
    const std::optional<std::string> port = Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) return std::nullopt;
    AuthorityParts parts;
    parts.host = Lower(*host);
    parts.port = std::stoi(*port);
    parts.portWritten = Part(handle.get(), CURLUPART_PORT).has_value();
    parts.userInfo = Part(handle.get(), CURLUPART_USER).has_value() ||
                     Part(handle.get(), CURLUPART_PASSWORD).has_value();
    return parts;
}

// The links the service reads name a handful of shop hosts over and over, and libcurl's reading
// with its allocations was a sixth of a lookup answered from memory: each thread keeps what
// libcurl made of the last few authorities it read. Its answer depends on the text alone.
std::optional<AuthorityParts> ReadAuthorityAgain(const std::string& schemeAndAuthority) {
    struct Reading {
        std::string text;
        std::optional<AuthorityParts> parts;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::array<Reading, kKept> recent;
    thread_local std::size_t next = 0;
    for (const Reading& reading : recent) {
        if (!reading.text.empty() && reading.text == schemeAndAuthority) return reading.parts;
    }
    Reading& slot = recent[next];
    next = (next + 1) % kKept;
    slot = Reading{schemeAndAuthority, ReadAuthority(schemeAndAuthority)};
    return slot.parts;
}

}  // namespace

bool WebUrl::PlainHost() const {
    if (userInfo || host.empty()) return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-';
    });
}

bool WebUrl::DefaultPort() const { return port == (scheme == "https" ? kHttpsPort : kHttpPort); }

std::optional<WebUrl> ParseWebUrl(const std::string& url) {
    // libcurl also takes "http:/host" and guesses schemes; only the full form is an address here.
    const std::size_t separator = url.find("://");
    if (separator == std::string::npos) return std::nullopt;
    WebUrl parts;
    parts.scheme = Lower(url.substr(0, separator));
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    const std::size_t authorityStart = separator + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                                 ? std::string::npos
                                                                 : authorityEnd - authorityStart);
    // Readers disagree on where a backslash ends the host; no shop needs one.
    if (authority.empty() || authority.find('\\') != std::string::npos) return std::nullopt;

    // libcurl reads the scheme and the authority; the rest is kept as written (templates have
    // placeholders there, and item links are checked as sent).
    const std::optional<AuthorityParts> authorityParts =
        ReadAuthorityAgain(parts.scheme + "://" + authority + "/");
    if (!authorityParts) return std::nullopt;
    parts.host = authorityParts->host;
    parts.port = authorityParts->port;
    parts.portWritten = authorityParts->portWritten;
    parts.userInfo = authorityParts->userInfo;
    parts.rest = authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd);
    return parts;
}

std::string HostOf(const std::string& url) {
    const std::optional<WebUrl> parts = ParseWebUrl(url);
    return parts ? parts->host : std::string();
}

bool HostWithinDomain(const std::string& host, const std::string& domain) {
    const std::string h = Lower(host);
    const std::string d = Lower(domain);
    if (h.empty() || d.empty()) return false;
    if (h == d) return true;
    return h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
           h[h.size() - d.size() - 1] == '.';
}

std::optional<UrlAuthority> ParseUrlAuthority(const std::string& url) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlAuthority authority;
    authority.scheme = Part(handle.get(), CURLUPART_SCHEME).value_or("");
    authority.host = Part(handle.get(), CURLUPART_HOST).value_or("");
    authority.port = Part(handle.get(), CURLUPART_PORT).value_or("");
    return authority;
}

std::string UrlAuthority::Origin() const {
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

}  // namespace prixolo::service
