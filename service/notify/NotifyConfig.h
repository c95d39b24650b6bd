#pragma once

// The operator's notification channels, from a [notify] section of the config file or from
// repeatable --notify values (docs/NOTIFICATIONS.md). Both forms take the same keys; tokens and
// passwords only ever come from files they name. A bad value is refused with a message naming
// the channel and the key.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/notify/NotifyChannel.h"
#include "service/notify/SmtpChannel.h"
#include "service/notify/WebhookChannel.h"

namespace prixolo::service {

struct DesktopSettings {};

using ChannelSettings = std::variant<DesktopSettings, WebhookSettings, SmtpSettings>;

class NotifyConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The [notify] section of a TOML document; no section: no channels. `sourceName` names the file
// in messages.
std::vector<ChannelSettings> NotifyChannelsFromToml(const std::string& tomlText,
                                                    const std::string& sourceName);

// One --notify value: "desktop", "webhook url=... format=ntfy token_file=...",
// "smtp url=smtps://... from=... to=a@x,b@y credentials_file=...".
ChannelSettings NotifyChannelFromFlag(std::string_view value);

std::unique_ptr<NotifyChannel> MakeNotifyChannel(const ChannelSettings& settings,
                                                 const Clock& clock);

}  // namespace prixolo::service
