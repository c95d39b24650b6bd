#pragma once

// A desktop session of a test's own: a private session bus (dbus-daemon on a socket in a scratch
// folder) and a stand-in for the desktop's notification service on it, which shows, refuses or
// never answers. Nothing here touches the user's own session bus.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace prixolo::testing {

class PrivateSessionBus {
  public:
    // NeverStarts: the bus knows a notification service to start whose program never takes
    // the name, so a call waits for a start that never comes.
    enum class Notifications { None, NeverStarts };

    // Throws std::runtime_error when dbus-daemon cannot be started.
    explicit PrivateSessionBus(Notifications notifications = Notifications::None);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when dbus-daemon is not installed.
    static bool Available();
    // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return address_; }

  private:
    void End();

    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;  // also the process group of the bus and what it started
};

class FakeNotificationService {
  public:
    enum class Manner { Shows, Refuses, NeverAnswers };
    struct Notification {
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
    };

    // Takes the notification service's name on the bus at `busAddress`. Throws
    // std::runtime_error when it cannot.
    FakeNotificationService(const std::string& busAddress, Manner manner);
    ~FakeNotificationService();
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    // Every notification asked for so far, whatever the answer.
    std::vector<Notification> Asked() const;

  private:
    class Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace prixolo::testing
