#pragma once

// The link an alert carries to its item's page: the shops table's query link for the item,
// readable (a shop whose query link is percent-encoded gets it decoded).

#include <string>

#include "service/core/ItemKey.h"
#include "service/shops/HostSettings.h"

namespace prixolo::service {

std::string ItemPageLink(const ItemKey& key, const HostSettings& hosts);

}  // namespace prixolo::service
