// The libpq layer against a real server: parameters arrive intact, errors are reported and leave
// the connection usable, guards undo what they must.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "service/store/postgres/PgAdvisoryLock.h"
#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgConnectionPool.h"
#include "service/store/postgres/PgError.h"
#include "service/store/postgres/PgTransaction.h"
#include "tests/service/postgres/FreezingProxy.h"
#include "tests/service/postgres/TestPostgres.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using testing::ScratchSchema;

class PgLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PRIXOLO_POSTGRES_URI_OR_SKIP(uri);
        schema_.emplace(uri);
        connection_.emplace(schema_->Uri());
    }

    std::int64_t CountRows(const std::string& table) {
        return connection_->Exec("SELECT count(*) FROM " + table).Int64(0, 0);
    }

    std::optional<ScratchSchema> schema_;
    std::optional<PgConnection> connection_;
};

TEST_F(PgLayerTest, TextParametersArriveUnchanged) {
    const std::string cases[] = {
        "",
        "plain",
        "O'Reilly'); DROP TABLE x; --",
        "\xe4\xbb\xb7\xe6\xa0\xbc \xe2\x82\xac",  // UTF-8 text beyond ASCII
        "$1 \\ \" %s",
        std::string(100000, 'a'),
    };
    for (const std::string& text : cases) {
        const PgResult result = connection_->Exec("SELECT $1::text, length($1::text)", {text});
        EXPECT_EQ(result.Text(0, 0), text);
    }
}

TEST_F(PgLayerTest, NumbersAndNullRoundTrip) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const PgResult result =
        connection_->Exec("SELECT $1::bigint, $2::bigint, $3::bigint, $4::bigint, $5::boolean",
                          {kMax, kMin, 0, std::optional<std::int64_t>(), true});
    EXPECT_EQ(result.Int64(0, 0), kMax);
    EXPECT_EQ(result.Int64(0, 1), kMin);
    EXPECT_EQ(result.OptionalInt64(0, 2), 0);
    EXPECT_TRUE(result.IsNull(0, 3));
    EXPECT_EQ(result.OptionalInt64(0, 3), std::nullopt);
    EXPECT_THROW(result.Int64(0, 3), PgError);
    EXPECT_TRUE(result.Bool(0, 4));
    EXPECT_THROW(result.Text(1, 0), PgError);
    EXPECT_THROW(result.Int64(0, 4), PgError);  // "t" is not a number
}

TEST_F(PgLayerTest, BigintArraysReadAsTheServerWritesThem) {
    using Values = std::vector<std::optional<std::int64_t>>;
    const struct {
        const char* sql;
        Values expected;
    } cases[] = {
        {"SELECT ARRAY[]::bigint[]", {}},
        {"SELECT ARRAY[7]::bigint[]", {7}},
        {"SELECT ARRAY[9223372036854775807, NULL, -9223372036854775808, 0]::bigint[]",
         {std::numeric_limits<std::int64_t>::max(), std::nullopt,
          std::numeric_limits<std::int64_t>::min(), 0}},
        {"SELECT array_agg(n ORDER BY n DESC) FROM generate_series(1, 3) n", {3, 2, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sql);
        EXPECT_EQ(connection_->Exec(test.sql).Int64Array(0, 0), test.expected);
    }
    for (const char* sql : {"SELECT 'x'", "SELECT '{1,,2}'", "SELECT '{1,a}'", "SELECT '{1'",
                            "SELECT '{9223372036854775808}'", "SELECT ARRAY[1.5]"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(connection_->Exec(sql).Int64Array(0, 0), PgError);
    }
}

TEST_F(PgLayerTest, ParameterWithNulByteIsRefusedRatherThanCut) {
    const std::string withNul("before\0after", 12);
    EXPECT_THROW(connection_->Exec("SELECT $1::text", {withNul}), PgError);
}

TEST_F(PgLayerTest, FailedStatementReportsItsCodeAndLeavesConnectionUsable) {
    connection_->Exec("CREATE TABLE unique_thing(id integer PRIMARY KEY)");
    connection_->Exec("INSERT INTO unique_thing VALUES (1)");
    const struct {
        std::string sql;
        std::string sqlState;
    } cases[] = {
        {"SELEKT 1", "42601"},                             // syntax error
        {"SELECT * FROM no_such_table", "42P01"},          // undefined table
        {"INSERT INTO unique_thing VALUES (1)", "23505"},  // unique violation
        {"SELECT 1 / 0", "22012"},                         // division by zero
    };
    for (const auto& testCase : cases) {
        try {
            connection_->Exec(testCase.sql);
            ADD_FAILURE() << testCase.sql << " did not fail";
        } catch (const PgError& error) {
            EXPECT_EQ(error.SqlState(), testCase.sqlState) << testCase.sql << ": " << error.what();
            EXPECT_NE(std::string(error.what()).size(), 0u);
        }
        EXPECT_EQ(connection_->Exec("SELECT 1").Int64(0, 0), 1);
    }
}

TEST_F(PgLayerTest, TransactionRollsBackUnlessCommitted) {
    connection_->Exec("CREATE TABLE note(text text)");
    {
        PgTransaction transaction(*connection_);
        connection_->Exec("INSERT INTO note VALUES ('dropped')");
    }
    EXPECT_EQ(CountRows("note"), 0);
    EXPECT_FALSE(connection_->InTransaction());

    try {
        PgTransaction transaction(*connection_);
        connection_->Exec("INSERT INTO note VALUES ('dropped too')");
        connection_->Exec("SELECT 1 / 0");
        transaction.Commit();
    } catch (const PgError&) {
    }
    EXPECT_EQ(CountRows("note"), 0);
    EXPECT_FALSE(connection_->InTransaction());

    {
        PgTransaction transaction(*connection_);
        connection_->Exec("INSERT INTO note VALUES ('kept')");
        transaction.Commit();
    }
    EXPECT_EQ(CountRows("note"), 1);
}

TEST_F(PgLayerTest, AdvisoryLockExcludesOtherSessionsUntilReleased) {
    constexpr std::int64_t kKey = 0x7072'6978'7465'7374;
    PgConnection other(schema_->Uri());
    {
        const PgAdvisoryLock held(*connection_, kKey, 1s);
        EXPECT_THROW(PgAdvisoryLock(other, kKey, 100ms), PgError);
    }
    EXPECT_NO_THROW(PgAdvisoryLock(other, kKey, 1s));
}

TEST(PgConnectionTest, UnreachableOrRefusedServerFailsWithinItsBound) {
    PRIXOLO_POSTGRES_URI_OR_SKIP(uri);
    const std::string wrongPassword = [&] {
        // postgresql://role:password@host... with the password replaced
        std::string changed = uri;
        const auto colon = changed.find(':', changed.find("://") + 3);
        const auto at = changed.find('@');
        return changed.replace(colon + 1, at - colon - 1, "not-the-password");
    }();
    const std::string cases[] = {
        wrongPassword,
        "postgresql://nobody@127.0.0.1:1/none",  // nothing listens on port 1
        "postgresql://[not a uri",
    };
    for (const std::string& badUri : cases) {
        try {
            PgConnection connection(badUri, PgLimits{2s, 1000ms});
            ADD_FAILURE() << "connected to " << badUri;
        } catch (const PgError& error) {
            EXPECT_NE(std::string(error.what()).find("无法连接 PostgreSQL"), std::string::npos)
                << error.what();
            EXPECT_EQ(std::string(error.what()).find("not-the-password"), std::string::npos);
        }
    }
}

TEST_F(PgLayerTest, StatementLongerThanItsBoundIsCancelled) {
    PgConnection bounded(schema_->Uri(), PgLimits{2s, 200ms});
    try {
        bounded.Exec("SELECT pg_sleep(5)");
        ADD_FAILURE() << "a five-second statement was not cut";
    } catch (const PgError& error) {
        EXPECT_EQ(error.SqlState(), "57014") << error.what();  // query cancelled
    }
    EXPECT_EQ(bounded.Exec("SELECT 2").Int64(0, 0), 2);
}

// A server gone silent (a dead network path, a frozen machine) sends no error and closes
// nothing: the client's own bound must end the wait.
TEST_F(PgLayerTest, AStatementLeftUnansweredFailsWithinItsBoundAndTheConnectionIsReopened) {
    const std::unique_ptr<testing::FreezingProxy> proxy = testing::ProxyInFrontOf(*connection_);
    if (!proxy) GTEST_SKIP() << "the test server is not reached over TCP";
    PgConnection connection(testing::UriThrough(schema_->Uri(), *proxy),
                            PgLimits{2s, 1000ms, 500ms});
    ASSERT_EQ(proxy->Accepted(), 1);
    EXPECT_EQ(connection.Exec("SELECT 1").Int64(0, 0), 1);

    proxy->FreezeOpenConnections();
    const auto start = std::chrono::steady_clock::now();
    try {
        connection.Exec("SELECT $1::int", {2});
        ADD_FAILURE() << "a statement through a dead path was answered";
    } catch (const PgError& error) {
        EXPECT_NE(std::string(error.what()).find("在 1500 毫秒内没有回答"), std::string::npos)
            << error.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1500ms);
    EXPECT_LT(waited, 10s) << "waited past the statement's bound";
    EXPECT_FALSE(connection.IsOpen());

    try {
        connection.Exec("SELECT 4");
        ADD_FAILURE() << "a dropped connection took another statement";
    } catch (const PgError& error) {
        EXPECT_NE(std::string(error.what()).find("连接已断开"), std::string::npos) << error.what();
    }
    connection.Reconnect();  // a new connection goes through
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.Exec("SELECT $1::int", {3}).Int64(0, 0), 3);
}

TEST_F(PgLayerTest, PoolWaitsBoundedlyAndReplacesLostConnections) {
    PgConnectionPool pool(schema_->Uri(), 1, 100ms);
    std::int64_t firstBackend = 0;
    {
        auto lease = pool.Acquire();
        firstBackend = lease->Exec("SELECT pg_backend_pid()").Int64(0, 0);
        EXPECT_THROW(pool.Acquire(), PgError);  // the only connection is out
    }
    connection_->Exec("SELECT pg_terminate_backend($1)", {firstBackend});

    auto lease = pool.Acquire();
    // The pool notices the loss on first use at the latest and hands out a fresh session.
    std::int64_t backend = 0;
    try {
        backend = lease->Exec("SELECT pg_backend_pid()").Int64(0, 0);
    } catch (const PgError&) {
        EXPECT_FALSE(lease->IsOpen());
        lease->Reconnect();
        backend = lease->Exec("SELECT pg_backend_pid()").Int64(0, 0);
    }
    EXPECT_NE(backend, firstBackend);
}

TEST_F(PgLayerTest, PoolHandsBackConnectionsOutsideAnyTransaction) {
    PgConnectionPool pool(schema_->Uri(), 1, 1s);
    {
        auto lease = pool.Acquire();
        lease->Exec("BEGIN");
        lease->Exec("CREATE TABLE half_done(id integer)");
    }
    auto lease = pool.Acquire();
    EXPECT_FALSE(lease->InTransaction());
    EXPECT_THROW(lease->Exec("SELECT * FROM half_done"), PgError);
}

}  // namespace
}  // namespace prixolo::service
