#pragma once

#include <string>

namespace prixolo::service {

class PgConnection;

// A transaction block that rolls back unless Commit() was called, also when an exception
// leaves the scope.
class PgTransaction {
  public:
    // `begin` may name an isolation level: "BEGIN ISOLATION LEVEL SERIALIZABLE".
    explicit PgTransaction(PgConnection& connection, const std::string& begin = "BEGIN");
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void Commit();

  private:
    PgConnection& connection_;
    bool open_ = true;
};

}  // namespace prixolo::service
