#include "service/store/SqliteDb.h"

#include <sqlite3.h>

namespace prixolo::service {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
    // SQLite's count of its own memory takes a lock shared by every connection on each
    // allocation; nothing here reads the count. Only possible before the library starts.
    static const int kNoMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(kNoMemoryCount);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "内存不足";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("无法打开数据库 " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    for (const auto& [sql, statement] : kept_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

sqlite3_stmt* SqliteConnection::Kept(const char* sql) {
    const auto found = kept_.find(sql);
    if (found != kept_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        Fail("prepare");
    }
    kept_.emplace(sql, statement);
    return statement;
}

void SqliteConnection::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "未知错误";
        sqlite3_free(error);
        throw StoreError("SQLite: " + message);
    }
}

std::unique_ptr<SqliteConnection> OpenSqliteReader(const std::string& path) {
    auto connection = std::make_unique<SqliteConnection>(path);
    connection->Execute("PRAGMA query_only=ON");
    connection->Execute("PRAGMA mmap_size=1073741824");
    return connection;
}

int SqliteConnection::Changes() const { return sqlite3_changes(db_); }

void SqliteConnection::RollbackQuietly() noexcept {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Fail(const std::string& what) const {
    throw StoreError("SQLite " + what + ": " + sqlite3_errmsg(db_));
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql)
    : connection_(connection) {
    if (sqlite3_prepare_v2(connection.Handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) {
        connection.Fail("prepare");
    }
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql, Keep)
    : connection_(connection), statement_(connection.Kept(sql)), kept_(true) {}

SqliteStatement::~SqliteStatement() {
    if (!kept_) {
        sqlite3_finalize(statement_);
        return;
    }
    // Resetting also ends the statement's read of the database, so no snapshot stays open.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) connection_.Fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
    if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<std::int64_t>& value) {
    if (value) return Bind(index, *value);
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) connection_.Fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, EpochSeconds value) {
    return Bind(index, SecondsCount(value));
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<EpochSeconds>& value) {
    if (value) return Bind(index, SecondsCount(*value));
    return Bind(index, std::optional<std::int64_t>());
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    connection_.Fail("step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

void SqliteStatement::Reset() { sqlite3_reset(statement_); }

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::int64_t> SqliteStatement::OptionalInt(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement_, column);
}

EpochSeconds SqliteStatement::Moment(int column) const { return SecondsSinceEpoch(Int(column)); }

std::optional<EpochSeconds> SqliteStatement::OptionalMoment(int column) const {
    const std::optional<std::int64_t> seconds = OptionalInt(column);
    if (!seconds) return std::nullopt;
    return SecondsSinceEpoch(*seconds);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view SqliteStatement::Blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    if (!bytes) return {};
    return std::string_view(static_cast<const char*>(bytes),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
    connection_.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) connection_.RollbackQuietly();
}

void SqliteTransaction::Commit() {
    connection_.Execute("COMMIT");
    done_ = true;
}

SqliteReadTransaction::SqliteReadTransaction(SqliteConnection& connection)
    : connection_(connection) {
    SqliteStatement(connection_, "BEGIN", SqliteStatement::Keep{}).Run();
}

SqliteReadTransaction::~SqliteReadTransaction() {
    try {
        SqliteStatement(connection_, "COMMIT", SqliteStatement::Keep{}).Run();
    } catch (const StoreError&) {
        connection_.RollbackQuietly();
    }
}

}  // namespace prixolo::service
