#pragma once

// What the scheduler needs from the shop rules: collecting one item, and how far apart requests
// to one host must be.

#include <chrono>
#include <string>

#include "service/collect/Collection.h"

namespace prixolo::service {

class ItemCollector {
  public:
    virtual ~ItemCollector() = default;
    // Never throws for anything a shop can do.
    virtual CollectResult Collect(const ItemRef& item, PageFetcher& fetcher) = 0;
    virtual std::chrono::milliseconds MinGap(const std::string& host) const = 0;
};

}  // namespace prixolo::service
