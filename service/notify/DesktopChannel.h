#pragma once

// Alerts as freedesktop notifications (libnotify), for a service running in the user's session:
// the item's title, what happened with old and new price, and a click that opens the item page.
// Without a session bus every delivery fails with the reason; nothing else is affected.

#include <memory>
#include <string>

#include "service/notify/NotifyChannel.h"

namespace prixolo::service {

class DesktopChannel : public NotifyChannel {
  public:
    DesktopChannel();
    ~DesktopChannel() override;
    DesktopChannel(const DesktopChannel&) = delete;
    DesktopChannel& operator=(const DesktopChannel&) = delete;

    std::string Describe() const override { return "desktop"; }
    // Bounded by the session bus's own call time-out, not by kDeliveryAttemptLimit.
    DeliveryOutcome Deliver(const AlertNotice& alert) override;
    bool ShowsOnUsersDesktop() const override { return true; }

  private:
    // Runs the GLib loop that carries the notifications' clicks back to us.
    class ClickLoop;
    std::unique_ptr<ClickLoop> loop_;
};

}  // namespace prixolo::service
