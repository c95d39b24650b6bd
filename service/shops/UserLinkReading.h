#pragma once

// Reading a pasted link by the shops table, once for both string types: the program reads
// QString (lookup/Shops.h), the service UTF-8 (service/shops/UserLinks.h). Each passes the few
// text operations it has; the rules of the table are here alone.

#include <string_view>

#include "service/shops/Shops.h"

namespace prixolo::service {

// What a pasted (lower-cased) link gives for one shop.
template <class Text>
struct BasicUserLinkMatch {
    bool matched = false;
    bool cutsId = false;  // id was cut out of the link (not for shops queried by the link itself)
    Text id;
    bool idFits = true;  // within the row's id lengths
    Text queryLink;
};

// `ops` offers, for its Text:
//   Text Utf8(std::string_view), Text Host(HostSetting),
//   bool Contains(const Text& text, const Text& part),
//   Text SchemePrefix(const Text& link, const Text& hostAndPath) (empty when neither scheme),
//   Text Between(const Text& source, const Text& startMark, const Text& endMark),
//   Text Upper(const Text&) (ASCII letters), long long Length(const Text&),
//   Text QueryLink(const ShopEntry&, const Text& id).
template <class Text, class Ops>
BasicUserLinkMatch<Text> ReadUserLink(const ShopEntry& row, const Text& link, const Ops& ops) {
    BasicUserLinkMatch<Text> match;
    for (const UserLinkForm& form : row.userLinks) {
        if (!form.used) continue;
        const Text hostAndPath = ops.Host(form.host) + ops.Utf8(form.path);
        const Text start = row.linkMatch == LinkMatch::ContainsHost
                               ? (ops.Contains(link, hostAndPath) ? hostAndPath : Text())
                               : ops.SchemePrefix(link, hostAndPath);
        if (ops.Length(start) == 0) continue;
        match.matched = true;
        if (row.queriesUserLink) {
            match.queryLink = link;
            return match;
        }
        const Text idStart =
            row.idStart.empty() ? start + ops.Utf8(form.beforeId) : ops.Utf8(row.idStart);
        match.cutsId = true;
        match.id = ops.Between(link, idStart, ops.Utf8(row.idEnd));
        if (row.upperCaseId) match.id = ops.Upper(match.id);
        const long long length = ops.Length(match.id);
        match.idFits = row.shortestId == 0 || (length >= row.shortestId && length <= row.longestId);
        match.queryLink = ops.QueryLink(row, match.id);
        return match;
    }
    return match;
}

}  // namespace prixolo::service
