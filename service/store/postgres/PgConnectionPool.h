#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/store/postgres/PgConnection.h"

namespace prixolo::service {

// Up to `size` connections shared by the threads of one process. Connections open on demand;
// one found lost is reopened before it is handed out.
class PgConnectionPool {
  public:
    class Lease {
      public:
        Lease(PgConnectionPool& pool, std::unique_ptr<PgConnection> connection);
        ~Lease();
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        PgConnection& operator*() const { return *connection_; }
        PgConnection* operator->() const { return connection_.get(); }

      private:
        PgConnectionPool* pool_;
        std::unique_ptr<PgConnection> connection_;
    };

    PgConnectionPool(std::string uri, std::size_t size, std::chrono::milliseconds acquireWait,
                     PgLimits limits = {});

    // Waits at most the pool's acquire bound for a free connection, then throws PgError.
    Lease Acquire();

  private:
    void Return(std::unique_ptr<PgConnection> connection);

    const std::string uri_;
    const std::size_t size_;
    const std::chrono::milliseconds acquireWait_;
    const PgLimits limits_;

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::size_t opened_ = 0;
};

}  // namespace prixolo::service
