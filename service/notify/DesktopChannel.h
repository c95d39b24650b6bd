#pragma once

// Alerts as freedesktop notifications, for a service running in the user's session: the item's
// title, what happened with old and new price, and a click that opens the item page. Spoken
// straight over the session bus (GDBus), so that every attempt is bounded like the other
// channels' and a stop cuts it short, whether the notification service never starts or never
// answers. Without a session bus every delivery fails with the reason; nothing else is affected.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "service/notify/NotifyChannel.h"

namespace prixolo::service {

class DesktopChannel : public NotifyChannel {
  public:
    explicit DesktopChannel(std::chrono::milliseconds attemptLimit = kDeliveryAttemptLimit);
    ~DesktopChannel() override;
    DesktopChannel(const DesktopChannel&) = delete;
    DesktopChannel& operator=(const DesktopChannel&) = delete;

    std::string Describe() const override { return "desktop"; }
    DeliveryOutcome Deliver(const AlertNotice& alert) override;
    bool ShowsOnUsersDesktop() const override { return true; }
    void CancelWhen(const std::atomic<bool>& stop) override { cancel_ = &stop; }

  private:
    // The bus connection and the GLib loop, on a thread of its own, that carries the calls'
    // answers and the notifications' clicks.
    class Session;
    std::unique_ptr<Session> session_;
    const std::chrono::milliseconds attemptLimit_;
    const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace prixolo::service
