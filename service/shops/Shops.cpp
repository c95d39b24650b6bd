#include "service/shops/Shops.h"

#include <algorithm>
#include <initializer_list>

#include "service/shops/AsciiCase.h"
#include "service/shops/UserLinks.h"

namespace prixolo::service {
namespace {

constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kShops.size(); ++i) {
        if (static_cast<std::size_t>(kShops[i].shop) != i) return false;
    }
    return true;
}
static_assert(RowsInEnumOrder(), "ShopRow looks a shop up by its enum value");

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Not a bug: a missing end marker takes this many characters, never the whole rest (see
// lookup/TextCutting.cpp).
constexpr std::size_t kMissingEndLength = 999;

// The lookup's lengths are UTF-16 code units.
std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
        if (byte >= 0xF0) ++units;           // one beyond the BMP takes a surrogate pair
    }
    return units;
}

struct Utf8Ops {
    const HostSettings& hosts;

    std::string Utf8(std::string_view text) const { return std::string(text); }
    std::string Host(HostSetting which) const { return HostOf(hosts, which); }
    bool Contains(const std::string& text, const std::string& part) const {
        return text.find(part) != std::string::npos;
    }
    std::string SchemePrefix(const std::string& link, const std::string& hostAndPath) const {
        for (const char* scheme : {"http://", "https://"}) {
            const std::string prefix = scheme + hostAndPath;
            if (link.compare(0, prefix.size(), prefix) == 0) return prefix;
        }
        return {};
    }
    std::string Between(const std::string& source, const std::string& startMark,
                        const std::string& endMark) const {
        return CutBetween(source, startMark, endMark);
    }
    std::string Upper(const std::string& text) const { return AsciiUpper(text); }
    long long Length(const std::string& text) const {
        return static_cast<long long>(Utf16Length(text));
    }
    std::string QueryLink(const ShopEntry& row, const std::string& id) const {
        return QueryLinkOf(row, hosts, id);
    }
};

}  // namespace

std::string QueryLinkOf(const ShopEntry& row, const HostSettings& hosts, std::string_view id,
                        std::string_view shopCode) {
    std::string link(row.queryLink);
    ReplaceAll(link, "{host}", HostOf(hosts, row.queryHost));
    ReplaceAll(link, "{shop_code}", shopCode);
    ReplaceAll(link, "{id}", id);
    return link;
}

std::string PageLinkOf(const ShopEntry& row, const HostSettings& hosts, std::string_view id,
                       std::string_view shopCode) {
    std::string link = QueryLinkOf(row, hosts, id, shopCode);
    // The escaped form exists only for the price query; people open the plain one. Its escapes
    // are the two the form writes.
    if (row.queryLinkEscaped) {
        ReplaceAll(link, "%3A", ":");
        ReplaceAll(link, "%2F", "/");
    }
    return link;
}

std::string CutBetween(const std::string& source, const std::string& startMark,
                       const std::string& endMark) {
    // The lookup counts UTF-16 code units; these are the bytes of as many whole characters.
    const auto bytesOfUnits = [&](std::size_t from, std::size_t units) {
        std::size_t at = from;
        while (at < source.size() && units > 0) {
            const auto lead = static_cast<unsigned char>(source[at]);
            const std::size_t unitsHere = lead >= 0xF0 ? 2 : 1;
            ++at;
            while (at < source.size() && (static_cast<unsigned char>(source[at]) & 0xC0) == 0x80)
                ++at;
            units = units > unitsHere ? units - unitsHere : 0;
        }
        return at - from;
    };
    // The content starts right after the first start marker, or, when there is none, at the
    // marker's length less one; the end marker is looked for from one character past the content
    // start, and a missing one takes 999 units.
    const std::size_t found = source.find(startMark);
    const std::size_t start = found != std::string::npos ? found + startMark.size()
                              : startMark.empty()        ? 0
                                                         : bytesOfUnits(0, startMark.size() - 1);
    if (start >= source.size()) return {};
    const std::size_t restAt = start + bytesOfUnits(start, 1);
    const std::size_t end = source.find(endMark, restAt);
    const std::size_t length =
        end == std::string::npos ? bytesOfUnits(start, kMissingEndLength) : end - start;
    return source.substr(start, length);
}

UserLinkMatch MatchUserLink(const ShopEntry& row, const std::string& link,
                            const HostSettings& hosts) {
    return ReadUserLink(row, link, Utf8Ops{hosts});
}

}  // namespace prixolo::service
