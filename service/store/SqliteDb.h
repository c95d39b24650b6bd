#pragma once

// Thin RAII wrappers over the SQLite C API: a connection and a prepared statement. Errors throw
// StoreError with SQLite's message.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "service/core/StoreError.h"
#include "service/core/Time.h"

struct sqlite3;
struct sqlite3_stmt;

namespace prixolo::service {

class SqliteConnection {
  public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void Execute(const std::string& sql);
    // Rows changed by the last statement.
    int Changes() const;
    // Ends an open transaction, if any, without reporting errors (for destructors).
    void RollbackQuietly() noexcept;
    sqlite3* Handle() const { return db_; }
    [[noreturn]] void Fail(const std::string& what) const;
    // `sql` prepared on its first use and kept until the connection closes: parsing and planning
    // cost more than running a small query.
    sqlite3_stmt* Kept(const char* sql);

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

// A connection that only reads, and maps the file instead of copying its pages in with a system
// call each: the kernel's page cache is shared by all readers, where each connection's own cache
// would hold its own copies.
std::unique_ptr<SqliteConnection> OpenSqliteReader(const std::string& path);
// Idle readers a pool keeps; more are closed when given back.
constexpr std::size_t kMostIdleSqliteReaders = 16;

class SqliteStatement {
  public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    // The connection's kept statement for `sql`, reset and unbound again when this ends.
    struct Keep {};
    SqliteStatement(SqliteConnection& connection, const char* sql, Keep);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are 1-based, as in SQL.
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, const std::string& value);
    SqliteStatement& Bind(int index, const std::optional<std::int64_t>& value);
    // A moment is kept as its whole seconds since 1970.
    SqliteStatement& Bind(int index, EpochSeconds value);
    SqliteStatement& Bind(int index, const std::optional<EpochSeconds>& value);
    // Binds the bytes as a blob (Bind of a string binds text).
    SqliteStatement& BindBlob(int index, std::string_view bytes);

    // True while a row is available.
    bool Step();
    void Run();  // steps once, expecting no row
    // Makes the statement ready to run again; bindings stay until rebound.
    void Reset();

    std::int64_t Int(int column) const;
    std::optional<std::int64_t> OptionalInt(int column) const;
    EpochSeconds Moment(int column) const;
    std::optional<EpochSeconds> OptionalMoment(int column) const;
    std::string Text(int column) const;
    // The column's bytes, valid until the next Step or Reset; empty for NULL.
    std::string_view Blob(int column) const;
    bool IsNull(int column) const;

  private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_ = nullptr;
    bool kept_ = false;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without Commit().
class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

  private:
    SqliteConnection& connection_;
    bool done_ = false;
};

// BEGIN ... COMMIT around a reader's statements, so they all read one snapshot. Declare it
// before the statements: they must be done before it ends.
class SqliteReadTransaction {
  public:
    explicit SqliteReadTransaction(SqliteConnection& connection);
    ~SqliteReadTransaction();
    SqliteReadTransaction(const SqliteReadTransaction&) = delete;
    SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

  private:
    SqliteConnection& connection_;
};

}  // namespace prixolo::service
