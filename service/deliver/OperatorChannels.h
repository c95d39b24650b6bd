#pragma once

// The notification channels the operator set up for `serve`: the [notify] section of the file
// given with --config, then every --notify value. Nothing else ever names a receiver.

#include <memory>
#include <string>
#include <vector>

#include "service/deliver/ChannelWorker.h"
#include "service/notify/NotifyConfig.h"

namespace prixolo::service {

// `configFile` may be empty (none). Throws NotifyConfigError naming the file or value at fault.
std::vector<ChannelSettings> ReadOperatorChannels(const std::string& configFile,
                                                  const std::vector<std::string>& notifyValues);

// True when a desktop session bus is there to show notifications on.
bool SessionBusPresent();

// The channels to deliver on, `clock` the time they write into what they send. A desktop channel
// only with a session bus; without one the log says so once and it is left out.
std::vector<std::unique_ptr<NotifyChannel>> MakeOperatorChannels(
    const std::vector<ChannelSettings>& settings, bool sessionBus, const Clock& clock,
    const DeliveryLog& log);

}  // namespace prixolo::service
