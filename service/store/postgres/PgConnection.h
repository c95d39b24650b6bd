#pragma once

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "service/store/postgres/PgParam.h"
#include "service/store/postgres/PgResult.h"

struct pg_conn;

namespace prixolo::service {

// Bounds on the waits of one connection: connecting, and any one statement (including the
// time a statement waits for a row or table lock). The server ends a statement at its bound; the
// client waits for the answer that long and `answerGrace` more, then takes the server, or the
// way to it, for gone and drops the connection.
struct PgLimits {
    std::chrono::seconds connect{10};
    std::chrono::milliseconds statement{30000};
    std::chrono::milliseconds answerGrace{5000};
};

// One connection to PostgreSQL, opened from a libpq URI or key=value string. Statements run
// with text parameters; a failed statement throws PgError and leaves the connection usable,
// a lost connection is reopened by Reconnect(). A statement with parameters is prepared on its
// first use and reused by its text, so the server parses and plans it once per connection.
class PgConnection {
  public:
    explicit PgConnection(const std::string& uri, PgLimits limits = {});

    PgResult Exec(const std::string& sql, std::initializer_list<PgParam> params = {});
    PgResult Exec(const std::string& sql, const std::vector<PgParam>& params);
    // Several statements without parameters, such as a schema migration.
    void ExecScript(const std::string& sql);

    // False once the server connection is lost, or a statement's answer did not come in time.
    bool IsOpen() const;
    // True while a transaction block is open or failed.
    bool InTransaction() const;
    // Reopens a lost connection with the same parameters; throws PgError when that fails.
    void Reconnect();

    // For a connection that LISTENs: the socket to wait on, and the payloads of the
    // notifications that arrived on the given channel, reading what the socket holds without
    // waiting. Throws PgError when the connection is lost.
    int Socket() const;
    std::vector<std::string> TakeNotifications(const std::string& channel);

  private:
    void ApplySessionSettings();
    // Throws PgError once a statement went unanswered, until Reconnect().
    void RequireUsable() const;
    PgResult Checked(pg_result* raw) const;
    // The answer to the statement just sent (`sent` is what the send call returned): the last
    // result, or the first error, thrown as PgError. Waits within the limits.
    PgResult Answer(int sent);
    // Waits until the socket has data to read; throws PgError and drops the connection past
    // `deadline`.
    void WaitForData(std::chrono::steady_clock::time_point deadline, bool bounded);
    // The server-side name of `sql`, preparing it first when this connection has not yet.
    const std::string& Prepared(const std::string& sql, int parameterCount);

    struct Finish {
        void operator()(pg_conn* connection) const;
    };
    PgLimits limits_;
    std::unique_ptr<pg_conn, Finish> connection_;
    std::unordered_map<std::string, std::string> prepared_;  // statement text to name
    bool dropped_ = false;  // a statement went unanswered: the connection must be reopened
};

}  // namespace prixolo::service
