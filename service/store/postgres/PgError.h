#pragma once

#include <stdexcept>
#include <string>

namespace prixolo::service {

// A failed connection or statement. `sqlState` is PostgreSQL's five-character error code
// ("23505" for a unique violation), empty when the failure happened before the server answered.
class PgError : public std::runtime_error {
  public:
    explicit PgError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}

    const std::string& SqlState() const { return sqlState_; }

  private:
    std::string sqlState_;
};

}  // namespace prixolo::service
