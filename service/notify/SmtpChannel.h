#pragma once

// Alerts as mail, through libcurl's SMTP: smtps:// (TLS from the start) or smtp:// (STARTTLS,
// required unless the operator turns it off for a relay on this machine). The user name and
// password come from a file the operator names, never from the command line.

#include <string>
#include <vector>

#include "service/core/Clock.h"
#include "service/notify/NotifyChannel.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

struct SmtpSettings {
    std::string url;  // smtp://host[:port] or smtps://host[:port]
    std::string from;
    std::vector<std::string> to;
    std::string user;  // empty: no login
    std::string password;
    bool requireStartTls = true;  // smtp:// only
};

// The whole message as it is sent after DATA: headers, a blank line, the body in base64.
std::string MailText(const SmtpSettings& settings, const AlertNotice& alert, EpochSeconds now);

class SmtpChannel : public NotifyChannel {
  public:
    // The mail's Date is `clock`'s time of sending.
    SmtpChannel(SmtpSettings settings, const Clock& clock,
                std::chrono::milliseconds attemptLimit = kDeliveryAttemptLimit);
    std::string Describe() const override;
    DeliveryOutcome Deliver(const AlertNotice& alert) override;
    void CancelWhen(const std::atomic<bool>& stop) override { cancel_ = &stop; }

  private:
    SmtpSettings settings_;
    const Clock& clock_;
    std::chrono::milliseconds attemptLimit_;
    const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace prixolo::service
