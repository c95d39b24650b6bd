#pragma once

// Which item a looked-up link names. The lookup composes one link per shop form
// (service/shops/Shops.h); each maps to one canonical key, or to none when the link does not name
// an item the collector could safely fetch.

#include <array>
#include <optional>
#include <string>

#include "service/core/ItemKey.h"
#include "service/shops/HostSettings.h"
#include "service/shops/Shops.h"

namespace prixolo::service {

// The shops table's hosts of one build (the program's), lower case, ready for comparisons.
class ShopHosts {
  public:
    explicit ShopHosts(const HostSettings& settings);
    // The value of one host setting, lower case.
    const std::string& Get(HostSetting host) const {
        return lowered_[static_cast<std::size_t>(host)];
    }
    const HostSettings& Settings() const { return settings_; }

  private:
    HostSettings settings_;
    std::array<std::string, kHostSettings.size()> lowered_;
};

// The hosts this build was configured with (the same ones the program uses).
ShopHosts CompiledShopHosts();

// The key of a link exactly as it arrives in the query (raw, possibly percent-encoded), or
// nothing. Scheme http or https, host names in any case.
std::optional<ItemKey> KeyOfLink(const std::string& link, const ShopHosts& hosts);

// The key of a product link as a user copies it (any shop form the program accepts, http or
// https, JD's mobile pages): the key of the query link the lookup would send for it, or of the
// link itself when it is already one the service reads. Nothing when it names no item.
std::optional<ItemKey> KeyOfUserLink(const std::string& link, const ShopHosts& hosts);

// The link the lookup sends for an item: what `export` writes and `import` reads back.
std::string LinkOfKey(const ItemKey& key, const ShopHosts& hosts);

}  // namespace prixolo::service
