#pragma once

// The body of POST /api/v1/observations, what the browser helper read off an item page the
// shopper has open, read strictly:
//   {"link": "<the page's address>", "title": "<the item's name>", "price": "149.00 - 159.00",
//    "in_stock": true, "picture": "https://..." | null}
// The price is the text the page shows, read as the collector reads a page's price (a range is
// its lowest price); it may be null only for an item out of stock. A refusal is a 400 (413 for a
// body over 64 KiB) with a message naming the field. Whether the link names an item is the
// caller's question.

#include <string>
#include <string_view>
#include <variant>

#include "service/api/WatchRequest.h"
#include "service/core/Outcome.h"

namespace prixolo::service {

// A title longer than any shop's, in code points.
constexpr std::size_t kLongestObservedTitle = 300;

struct ObservationRequest {
    std::string link;
    Observation observation;
};

std::variant<ObservationRequest, ApiRefusal> ParseObservationRequest(std::string_view body);

}  // namespace prixolo::service
