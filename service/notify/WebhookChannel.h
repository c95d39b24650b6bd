#pragma once

// Alerts POSTed to a URL: as the alert's JSON, or in the publish format of an ntfy or a Gotify
// server, so those work as they are.
//   json:   POST <url>, the alert's JSON (service/api/AlertJson.h); a token goes in
//           "Authorization: Bearer".
//   ntfy:   POST <url> (the topic's URL), the message as plain text, Title, Click and Tags
//           headers; a token goes in "Authorization: Bearer".
//   gotify: POST <server>/message, JSON title, message, priority (and the click URL in Gotify's
//           extras); the application token in X-Gotify-Key (required).

#include <string>

#include "service/notify/HttpPost.h"
#include "service/notify/NotifyChannel.h"

namespace prixolo::service {

enum class WebhookFormat { Json, Ntfy, Gotify };

struct WebhookSettings {
    std::string url;
    WebhookFormat format = WebhookFormat::Json;
    std::string token;        // read from the operator's token file; empty: none
    std::string tokenFile{};  // where it was read from: a part of the channel's identity
};

// The request for one alert, exactly as it goes on the wire (less libcurl's own headers).
HttpPostRequest WebhookRequest(const WebhookSettings& settings, const AlertNotice& alert);

class WebhookChannel : public NotifyChannel {
  public:
    explicit WebhookChannel(WebhookSettings settings,
                            std::chrono::milliseconds attemptLimit = kDeliveryAttemptLimit);
    std::string Describe() const override;
    // Describe() and a fingerprint of the whole URL, the format and the token file: the path (an
    // ntfy topic, a hook's secret path) tells channels apart without being written out.
    std::string Identity() const override;
    DeliveryOutcome Deliver(const AlertNotice& alert) override;
    void CancelWhen(const std::atomic<bool>& stop) override { cancel_ = &stop; }

  private:
    WebhookSettings settings_;
    std::chrono::milliseconds attemptLimit_;
    const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace prixolo::service
