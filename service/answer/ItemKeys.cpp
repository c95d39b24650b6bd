#include "service/answer/ItemKeys.h"

#include <algorithm>
#include <cctype>

#include "lookup/HostSettings.h"

namespace prixolo::service {

namespace {

constexpr std::size_t kLongestDigitId = 20;
constexpr std::size_t kAmazonIdLength = 10;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= kLongestDigitId &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool HostWithin(const std::string& host, const std::string& domain) {
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// A link split at its scheme, host and the rest (path and query). Only http and https.
struct LinkParts {
    std::string host;  // lower case, no port
    std::string rest;  // from the first "/", "?" or "#" on; case kept
};

std::optional<LinkParts> SplitLink(const std::string& link) {
    const std::string lower = Lower(link.substr(0, 8));
    std::size_t start = 0;
    if (StartsWith(lower, "http://")) {
        start = 7;
    } else if (StartsWith(lower, "https://")) {
        start = 8;
    } else {
        return std::nullopt;
    }
    const std::size_t end = link.find_first_of("/?#", start);
    std::string authority = link.substr(start, end == std::string::npos ? end : end - start);
    // User info or odd characters could make a host look like another.
    if (authority.empty() || authority.find_first_of("@\\%") != std::string::npos) {
        return std::nullopt;
    }
    const std::size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        if (!AllDigits(authority.substr(colon + 1))) return std::nullopt;
        authority.resize(colon);
    }
    const bool plainHost = std::all_of(authority.begin(), authority.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-';
    });
    if (!plainHost) return std::nullopt;
    return LinkParts{Lower(authority), end == std::string::npos ? std::string() : link.substr(end)};
}

// The value of the first "id=" query parameter.
std::string QueryId(const std::string& rest) {
    const std::size_t query = rest.find('?');
    if (query == std::string::npos) return {};
    std::size_t at = query + 1;
    while (at < rest.size()) {
        const std::size_t end = std::min(rest.find('&', at), rest.find('#', at));
        const std::string pair = rest.substr(at, end == std::string::npos ? end : end - at);
        if (Lower(pair.substr(0, 3)) == "id=") return pair.substr(3);
        if (end == std::string::npos || rest[end] == '#') break;
        at = end + 1;
    }
    return {};
}

std::optional<ItemKey> Key(Shop shop, std::string id, std::string shopCode = {}) {
    ItemKey key;
    key.ref.shop = shop;
    key.ref.id = std::move(id);
    key.ref.shopCode = std::move(shopCode);
    return key;
}

// "/<digits>.html", optionally followed by a query or fragment.
std::optional<std::string> DigitsPage(const std::string& rest) {
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    const std::size_t dot = rest.find(".html");
    if (dot == std::string::npos) return std::nullopt;
    const std::string tail = rest.substr(dot + 5);
    if (!tail.empty() && tail[0] != '?' && tail[0] != '#') return std::nullopt;
    std::string id = rest.substr(1, dot - 1);
    if (!AllDigits(id)) return std::nullopt;
    return id;
}

std::optional<ItemKey> TaobaoKey(const LinkParts& parts) {
    const std::string id = QueryId(parts.rest);
    if (!AllDigits(id)) return std::nullopt;
    return Key(Shop::Taobao, id);
}

std::optional<ItemKey> SuningKey(const LinkParts& parts) {
    // "/<shop code>/<product id>.html"
    if (parts.rest.size() < 2 || parts.rest[0] != '/') return std::nullopt;
    const std::size_t slash = parts.rest.find('/', 1);
    if (slash == std::string::npos) return std::nullopt;
    const std::string shopCode = parts.rest.substr(1, slash - 1);
    const std::optional<std::string> id = DigitsPage(parts.rest.substr(slash));
    if (!AllDigits(shopCode) || !id) return std::nullopt;
    return Key(Shop::Suning, *id, shopCode);
}

std::optional<ItemKey> AmazonKey(const std::string& decodedRest) {
    // "/dp/<ASIN>", the ASIN in either case, followed by nothing, "/" or a query.
    const std::string lower = Lower(decodedRest);
    if (!StartsWith(lower, "/dp/")) return std::nullopt;
    std::string id = decodedRest.substr(4, kAmazonIdLength + 1);
    std::size_t length = 0;
    while (length < id.size() && std::isalnum(static_cast<unsigned char>(id[length]))) ++length;
    if (length != kAmazonIdLength) return std::nullopt;
    id.resize(length);
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Key(Shop::Amazon, id);
}

// The Amazon form arrives percent-encoded: "http%3A%2F%2Fwww.amazon.cn%2Fdp%2FB0...". Only the
// three escapes the lookup writes are undone; anything else stays as it is and fails the checks.
std::string UndoAmazonEscapes(const std::string& link) {
    std::string out;
    out.reserve(link.size());
    for (std::size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size()) {
            const std::string code = Lower(link.substr(i + 1, 2));
            if (code == "3a") {
                out += ':';
                i += 2;
                continue;
            }
            if (code == "2f") {
                out += '/';
                i += 2;
                continue;
            }
        }
        out += link[i];
    }
    return out;
}

}  // namespace

ShopHosts CompiledShopHosts() {
    const HostSettings settings = CompiledHostSettings();
    return ShopHosts{
        settings.TmallDomain.toStdString(),         settings.TaobaoDomain.toStdString(),
        settings.TaobaoItemHost.toStdString(),      settings.JdItemHost.toStdString(),
        settings.DangdangProductHost.toStdString(), settings.AmazonCnHost.toStdString(),
        settings.SuningDomain.toStdString()};
}

std::optional<ItemKey> KeyOfLink(const std::string& link, const ShopHosts& hosts) {
    std::optional<LinkParts> parts = SplitLink(link);
    if (!parts) {
        std::optional<LinkParts> decoded = SplitLink(UndoAmazonEscapes(link));
        if (decoded && decoded->host == Lower(hosts.amazonCnHost)) return AmazonKey(decoded->rest);
        return std::nullopt;
    }
    const std::string& host = parts->host;
    if (host == Lower(hosts.taobaoItemHost) || HostWithin(host, Lower(hosts.tmallDomain)) ||
        HostWithin(host, Lower(hosts.taobaoDomain))) {
        return TaobaoKey(*parts);
    }
    if (host == Lower(hosts.jdItemHost)) {
        const std::optional<std::string> id = DigitsPage(parts->rest);
        return id ? Key(Shop::Jd, *id) : std::nullopt;
    }
    if (host == Lower(hosts.dangdangProductHost)) {
        const std::optional<std::string> id = DigitsPage(parts->rest);
        return id ? Key(Shop::Dangdang, *id) : std::nullopt;
    }
    if (host == Lower(hosts.amazonCnHost)) return AmazonKey(parts->rest);
    if (HostWithin(host, Lower(hosts.suningDomain))) return SuningKey(*parts);
    return std::nullopt;
}

std::string LinkOfKey(const ItemKey& key, const ShopHosts& hosts) {
    const ItemRef& ref = key.ref;
    switch (ref.shop) {
        case Shop::Taobao:
            return "http://" + hosts.taobaoItemHost + "/item.htm?id=" + ref.id;
        case Shop::Jd:
            return "http://" + hosts.jdItemHost + "/" + ref.id + ".html";
        case Shop::Dangdang:
            return "http://" + hosts.dangdangProductHost + "/" + ref.id + ".html";
        case Shop::Amazon:
            return "http%3A%2F%2F" + hosts.amazonCnHost + "%2Fdp%2F" + ref.id;
        case Shop::Suning:
            return "http://product." + hosts.suningDomain + "/" + ref.shopCode + "/" + ref.id +
                   ".html";
    }
    return {};
}

}  // namespace prixolo::service
