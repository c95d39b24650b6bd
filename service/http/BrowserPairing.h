#pragma once

// Pairing the browser helper with this service. The program (or `prixolo-service pair`) asks for
// a one-time code and shows it; the user types it into the helper, which hands it back from its
// extension origin and gets a token it keeps. The token is given out once, in that answer; the
// store keeps only its SHA-256. From then on a request carrying that origin is let in only with
// that token. Web pages cannot send an extension's Origin, and another extension
// cannot pair without the code; after a few wrong codes every outstanding code is dropped.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service/core/Time.h"
#include "service/store/PairingStore.h"

namespace prixolo::service {

// How long a code may be typed in.
constexpr std::chrono::minutes kPairingCodeLifetime(10);
// Wrong codes after which every outstanding code is dropped.
constexpr int kMostWrongPairingCodes = 5;

// "chrome-extension://" and an extension id (32 letters a to p), as Chromium-based browsers
// send it in Origin.
bool IsExtensionOrigin(std::string_view origin);

// A fresh code: eight decimal digits.
std::string NewPairingCode();
// A fresh token: 64 hexadecimal digits from 32 random bytes.
std::string NewBrowserToken();

class BrowserPairing {
  public:
    explicit BrowserPairing(PairingStore& store) : store_(store) {}

    // A new code, valid for kPairingCodeLifetime from `now`.
    std::string IssueCode(EpochSeconds now);
    // A new token for `origin` when `code` is outstanding; nothing when it is not. Only its
    // digest is kept, so this is the one time it is told.
    std::optional<std::string> Pair(const std::string& origin, const std::string& code,
                                    EpochSeconds now);
    // True when `origin` is paired and the Authorization header carries its token.
    bool Admits(const std::string& origin, std::string_view authorization);

  private:
    PairingStore& store_;
    std::mutex mutex_;
    int wrongCodes_ = 0;
};

}  // namespace prixolo::service
