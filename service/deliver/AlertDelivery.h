#pragma once

// Delivers the alerts the store writes on every channel the operator set up: a ChannelWorker per
// channel, woken whenever a look at an item was written (an alert may have come with it).

#include <memory>
#include <stdexcept>
#include <vector>

#include "service/core/ItemRecorded.h"
#include "service/deliver/ChannelWorker.h"

namespace prixolo::service {

class AlertDelivery : public ItemRecordedListener {
  public:
    // Throws std::invalid_argument when two channels have the same name: they would share their
    // deliveries.
    AlertDelivery(DeliveryQueue& store, std::vector<std::unique_ptr<NotifyChannel>> channels,
                  Clock& clock, const DeliverySettings& settings, DeliveryLog log);
    ~AlertDelivery() override;

    // Registers the channels with the store (alerts are queued for them from now on; pending
    // deliveries of channels no longer set up are given up) and starts their threads. Also
    // without channels, so that none collects alerts. Store trouble is thrown.
    void Start();
    // Stops the threads and ends the registration: alerts raised from now on are not queued for
    // these channels (unless another instance delivers on them).
    void Stop();
    void Wake();
    void ItemRecorded(const ItemKey&) override { Wake(); }

  private:
    DeliveryQueue& store_;
    Clock& clock_;
    const DeliverySettings settings_;
    const DeliveryLog log_;
    bool started_ = false;
    std::vector<std::unique_ptr<NotifyChannel>> channels_;
    std::vector<std::unique_ptr<ChannelWorker>> workers_;
};

}  // namespace prixolo::service
