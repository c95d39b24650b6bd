// Clients that try to wear the service down: requests that never end, too many connections,
// too few descriptors. The service answers them with a status, keeps its memory and keeps
// answering others.

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/service/ServiceFixture.h"
#include "tests/service/WindowsSkips.h"
#include "tests/service/http/ClientSocket.h"

namespace prixolo::service {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kExchangeBound(10);

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Sends `head`, then `filler` again and again up to `most` bytes in all, until the server answers
// or takes no more; returns what the server sent until it closed. Bounded by kExchangeBound.
std::string SendUntilAnswered(int port, const std::string& head, const std::string& filler,
                              std::size_t most) {
    ClientSocket client(port);
    if (client.Fd() < 0) return {};
    const auto deadline = Clock::now() + kExchangeBound;
    std::size_t sent = 0;
    std::size_t fillerSent = 0;
    bool sending = true;
    while (sending && MsLeft(deadline) > 0) {
        const bool more = sent < head.size() || (sent < most && !filler.empty());
        const SocketReady ready = WaitReady(client.Fd(), more, MsLeft(deadline));
        if (ready != SocketReady::kWritable) break;
        const std::string& piece = sent < head.size() ? head : filler;
        const std::size_t from = sent < head.size() ? sent : fillerSent % filler.size();
        const long put = SendNow(client.Fd(), piece.data() + from, piece.size() - from);
        if (put == kSocketFailed) sending = false;
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            if (piece.data() == filler.data()) fillerSent += static_cast<std::size_t>(put);
        }
    }
    return client.ReadAll(std::chrono::milliseconds(MsLeft(deadline)));
}

const std::string kChunked =
    "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kManyA(64 * 1024, 'a');

// The status line of /health, asked on a new connection, within kExchangeBound (shorter than the
// service's idle time-out, which would otherwise free descriptors in time).
std::string HealthStatus(int port) {
    const std::string answer = SendUntilAnswered(
        port, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "", 0);
    return answer.substr(0, answer.find("\r\n"));
}

class HostileClientTest : public ServiceFixture {};

TEST_F(HostileClientTest, RequestsThatDoNotFitGetAStatusAndAClose) {
    struct Case {
        const char* name;
        std::string head;
        std::string filler;  // sent again and again after the head, up to 4 MB in all
        const char* status;
    };
    const std::vector<Case> cases = {
        {"a chunk extension that never ends", kChunked + "1;", kManyA, "HTTP/1.1 413 "},
        {"a trailer that never ends", kChunked + "0\r\nX-Trailer: ", kManyA, "HTTP/1.1 413 "},
        {"trailer fields without end", kChunked + "0\r\n", "X-Trailer: a\r\n", "HTTP/1.1 413 "},
        {"a body over the limit",
         "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n", kManyA,
         "HTTP/1.1 413 "},
        {"a header over the limit", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ", kManyA,
         "HTTP/1.1 431 "},
        {"a malformed request line", "GET /health HTTP/9.x\r\n\r\n", "", "HTTP/1.1 400 "},
        {"a malformed chunk size", kChunked + "zz\r\n", "", "HTTP/1.1 400 "},
        {"not HTTP at all", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15),
         "", "HTTP/1.1 400 "},
    };
    StartService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer =
            SendUntilAnswered(service_->Port(), c.head, c.filler, 4 * 1024 * 1024);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 200);
    }
    EXPECT_NE(HttpGet(service_->Port(), "/health").find("200 OK"), std::string::npos);
}

TEST_F(HostileClientTest, EndlessChunkExtensionsDoNotGrowMemory) {
    StartService();
    const long before = service_->ResidentKilobytes();
    for (int connection = 0; connection < 3; ++connection) {
        SendUntilAnswered(service_->Port(), kChunked + "1;", kManyA, 8 * 1024 * 1024);
    }
    const long after = service_->ResidentKilobytes();
    ASSERT_GT(before, 0);
    // 24 MB sent; a bounded buffer keeps next to none of it.
    EXPECT_LT(after - before, 8 * 1024) << before << " kB before, " << after << " kB after";
}

TEST_F(HostileClientTest, IdleConnectionsGiveWayToNewOnesAtTheCap) {
    StartService({"--max-connections", "16"});
    std::vector<std::unique_ptr<ClientSocket>> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<ClientSocket>(service_->Port()));
    EXPECT_EQ(HealthStatus(service_->Port()), "HTTP/1.1 200 OK");
    int closed = 0;
    for (const auto& client : idle) {
        if (client->ClosedByServer(std::chrono::milliseconds(100))) ++closed;
    }
    EXPECT_GE(closed, 40 - 16);
}

TEST_F(HostileClientTest, OutOfDescriptorsItStillAnswers) {
    if (kOnWindows) GTEST_SKIP() << kNoDescriptorLimit;
    openFileLimit_ = 256;
    StartService();
    std::vector<std::unique_ptr<ClientSocket>> idle;
    for (int i = 0; i < 400; ++i) idle.push_back(std::make_unique<ClientSocket>(service_->Port()));
    EXPECT_EQ(HealthStatus(service_->Port()), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace prixolo::service
