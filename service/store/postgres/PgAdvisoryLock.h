#pragma once

#include <chrono>
#include <cstdint>

namespace prixolo::service {

class PgConnection;

// A session-level advisory lock, held from construction to destruction. Every connection to the
// same database that asks for the same key waits for it, whichever process or machine it is on.
class PgAdvisoryLock {
  public:
    // Waits at most `wait` for the lock, then throws PgError.
    PgAdvisoryLock(PgConnection& connection, std::int64_t key, std::chrono::milliseconds wait);
    ~PgAdvisoryLock();
    PgAdvisoryLock(const PgAdvisoryLock&) = delete;
    PgAdvisoryLock& operator=(const PgAdvisoryLock&) = delete;

  private:
    PgConnection& connection_;
    std::int64_t key_;
};

}  // namespace prixolo::service
