#pragma once

// The fetcher one collection uses: every request waits for its host's turn. A request to a
// cooling host is not sent; the collection is then put off rather than counted as failed.

#include <optional>

#include "service/core/StopSignal.h"
#include "service/schedule/HostGates.h"
#include "service/schedule/ItemCollector.h"

namespace prixolo::service {

class PoliteFetcher : public PageFetcher {
  public:
    PoliteFetcher(PageFetcher& network, HostGates& gates, const ItemCollector& collector,
                  Clock& clock, const StopSignal& stop)
        : network_(network), gates_(gates), collector_(collector), clock_(clock), stop_(stop) {}

    FetchedPage Fetch(const std::string& url,
                      const std::vector<std::string>& allowedDomains) override;
    FetchedPage Fetch(const std::string& url, const std::vector<std::string>& allowedDomains,
                      const std::vector<std::string>& headers) override;

    // Set when a request was held back because its host is cooling.
    std::optional<EpochMillis> PutOffUntil() const { return putOffUntil_; }

  private:
    template <typename Send>
    FetchedPage Politely(const std::string& url, Send send);

    PageFetcher& network_;
    HostGates& gates_;
    const ItemCollector& collector_;
    Clock& clock_;
    const StopSignal& stop_;
    std::optional<EpochMillis> putOffUntil_;
};

}  // namespace prixolo::service
