#pragma once

// The body of POST /api/v1/alerts/shown, read strictly: {"ids":[1,2,3]}, the alerts a desktop
// program is about to show: at most kMostShownIds positive alert ids, nothing else. A refusal names
// what is wrong (ApiRefusal, as for a watch).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "service/api/WatchRequest.h"

namespace prixolo::service {

constexpr std::size_t kMostShownIds = 100;

std::variant<std::vector<std::int64_t>, ApiRefusal> ParseShownRequest(std::string_view body);

}  // namespace prixolo::service
