#pragma once

// The store's side of pairing a browser helper with this service: one-time codes, which the
// program or `prixolo-service pair` asks for and the helper hands back, and the helpers paired,
// each by the Origin its browser sends and the SHA-256 of the token it was given: the token
// itself is never kept, so a copy of the database lets no one in. Kept in the database, so a
// pairing outlives restarts and every instance on a shared database knows it.

#include <optional>
#include <string>

#include "service/core/Time.h"

namespace prixolo::service {

struct PairedBrowser {
    std::string origin;       // "chrome-extension://<id>"
    std::string tokenSha256;  // Sha256Hex of the token
    EpochSeconds pairedAt{};
};

class PairingStore {
  public:
    virtual ~PairingStore() = default;

    // Keeps a code until `expiresAt`; codes expired at `now` are dropped.
    virtual void AddPairingCode(const std::string& code, EpochSeconds now,
                                EpochSeconds expiresAt) = 0;
    // Removes the code and tells whether it was there and had not expired at `now`.
    virtual bool TakePairingCode(const std::string& code, EpochSeconds now) = 0;
    // Forgets every outstanding code (after too many wrong guesses).
    virtual void DropPairingCodes() = 0;
    // Pairs the origin with the token's digest, replacing the one it had.
    virtual void PairBrowser(const PairedBrowser& browser) = 0;
    virtual std::optional<PairedBrowser> ReadPairedBrowser(const std::string& origin) = 0;
};

}  // namespace prixolo::service
