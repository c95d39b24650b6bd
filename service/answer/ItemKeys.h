#pragma once

// Which item a looked-up link names. The lookup composes one link per shop form; each maps to one
// canonical key, or to none when the link does not name an item the collector could safely fetch.

#include <optional>
#include <string>

#include "service/store/Store.h"

namespace prixolo::service {

// The shop hosts this build was configured with (the same ones the program uses).
struct ShopHosts {
    std::string tmallDomain;
    std::string taobaoDomain;
    std::string taobaoItemHost;
    std::string jdItemHost;
    std::string dangdangProductHost;
    std::string amazonCnHost;
    std::string suningDomain;
};

ShopHosts CompiledShopHosts();

// The key of a link exactly as it arrives in the query (raw, possibly percent-encoded), or
// nothing. Scheme http or https, host names in any case.
std::optional<ItemKey> KeyOfLink(const std::string& link, const ShopHosts& hosts);

// The link the lookup sends for an item: what `export` writes and `import` reads back.
std::string LinkOfKey(const ItemKey& key, const ShopHosts& hosts);

}  // namespace prixolo::service
