#include "service/deliver/AlertDelivery.h"

#include <set>

namespace prixolo::service {

AlertDelivery::AlertDelivery(DeliveryQueue& store,
                             std::vector<std::unique_ptr<NotifyChannel>> channels, Clock& clock,
                             const DeliverySettings& settings, DeliveryLog log)
    : store_(store), channels_(std::move(channels)) {
    std::set<std::string> names;
    for (const auto& channel : channels_) {
        if (!names.insert(channel->Describe()).second) {
            throw std::invalid_argument("notification channel \"" + channel->Describe() +
                                        "\" is given twice");
        }
        workers_.push_back(std::make_unique<ChannelWorker>(store_, *channel, clock, settings, log));
    }
}

AlertDelivery::~AlertDelivery() { Stop(); }

void AlertDelivery::Start() {
    std::vector<std::string> names;
    for (const auto& worker : workers_) names.push_back(worker->Name());
    if (!names.empty()) store_.RegisterChannels(names);
    for (const auto& worker : workers_) worker->Start();
}

void AlertDelivery::Stop() {
    // Every worker's attempt in flight is cut short at once, not one after the other.
    for (const auto& worker : workers_) worker->RequestStop();
    for (const auto& worker : workers_) worker->Stop();
}

void AlertDelivery::Wake() {
    for (const auto& worker : workers_) worker->Wake();
}

}  // namespace prixolo::service
