#pragma once

// How stores write a shop: the same names as the rules file.

#include <optional>
#include <string>

#include "service/collect/Collection.h"

namespace prixolo::service {

std::string ShopColumn(Shop shop);
std::optional<Shop> ShopFromColumn(const std::string& text);

}  // namespace prixolo::service
