#pragma once

// How often the browser helper may report one item: a shopper reloading a page or a script
// posting in a loop must not flood the item's history.

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "service/core/Time.h"

namespace prixolo::service {

// Observations of one item taken in any kObservationWindow.
constexpr int kMostObservationsPerItem = 6;
constexpr std::chrono::minutes kObservationWindow(1);
// Items remembered at most; past that, those quiet for a window are forgotten.
constexpr std::size_t kMostRememberedItems = 10000;

class ObservationRate {
  public:
    // True when one more observation of the item (by its key text) is taken at `now`.
    bool Admit(const std::string& item, EpochSeconds now);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<EpochSeconds>> recent_;
};

}  // namespace prixolo::service
