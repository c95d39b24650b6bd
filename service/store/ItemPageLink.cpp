#include "service/store/ItemPageLink.h"

#include "service/shops/Shops.h"

namespace prixolo::service {

std::string ItemPageLink(const ItemKey& key, const HostSettings& hosts) {
    return PageLinkOf(ShopRow(key.ref.shop), hosts, key.ref.id, key.ref.shopCode);
}

}  // namespace prixolo::service
