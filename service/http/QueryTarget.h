#pragma once

// The request target, read the way the lookup writes it: the link is sent unencoded and carries
// its own "?", "&" and "=", so it is everything after "link=" up to the last "&_=" (or the end).

#include <string>
#include <string_view>

namespace prixolo::service {

struct QueryTarget {
    std::string path;
    std::string link;
    std::string stamp;  // empty when the query has no "&_="
};

QueryTarget ParseTarget(std::string_view target);

}  // namespace prixolo::service
