#include "lookup/PriceLookup.h"

#include <utility>

namespace prixolo {

PriceLookup::PriceLookup(MainWindowState& state, Display& display, HostSettings hosts,
                         QString pictureDir, FetchLimits limits, WallClock clock)
    : state_(state),
      display_(display),
      hosts_(std::move(hosts)),
      pictureDir_(std::move(pictureDir)),
      limits_(limits),
      clock_(std::move(clock)) {}

void PriceLookup::RunInBackground(const std::atomic<bool>* cancel,
                                  std::function<void()> beforeNetwork) {
    cancel_ = cancel;
    beforeNetwork_ = std::move(beforeNetwork);
}

std::unique_ptr<HttpClient> PriceLookup::NewClient() const {
    auto client = std::make_unique<HttpClient>();
    client->CancelFlag = cancel_;
    return client;
}

void PriceLookup::BeforeNetwork() const {
    if (beforeNetwork_) beforeNetwork_();
}

}  // namespace prixolo
