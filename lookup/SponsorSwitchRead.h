#pragma once

#include <future>
#include <optional>
#include <thread>

#include <QString>

namespace prixolo {

// The sponsor switch read, started on a thread of its own as soon as the object is made, so that
// the network's round trip overlaps building the application and the windows instead of adding
// to it. The result is waited for where it is needed.
class SponsorSwitchRead {
  public:
    explicit SponsorSwitchRead(QString sponsorHost);
    // Waits for the read, which its own deadline bounds.
    ~SponsorSwitchRead();
    SponsorSwitchRead(const SponsorSwitchRead&) = delete;
    SponsorSwitchRead& operator=(const SponsorSwitchRead&) = delete;

    // Whether the switch is on; waits for the read to end. A read that has not ended by its
    // deadline (and a little more) counts as off, as a failed read does.
    bool IsOn();

  private:
    QString sponsorHost_;
    std::future<bool> pending_;
    std::thread reader_;
    std::optional<bool> result_;
};

}  // namespace prixolo
