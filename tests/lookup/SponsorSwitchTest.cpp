#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LocalServer.h"
#include "SponsorSwitch.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A listening socket on 127.0.0.1 that nobody serves: connections are accepted by the system and
// then never answered.
class SilentListener {
  public:
    SilentListener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket_ < 0) throw std::runtime_error("cannot open a socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 4) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(socket_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { Close(); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    // After this, connections to the port are refused.
    void Close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

TEST(SponsorSwitch, ValueBetweenQZAndHashMustBeExactlyTrue) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool on;
    };
    const std::vector<Case> cases = {
        {"entry on", 200, "QZTrue#", true},
        {"lower-case value", 200, "QZtrue#", false},
        {"space before the value", 200, "QZ True#", false},
        {"no start marker: cut from position 3", 200, "xTrue#", true},
        {"no end marker, True ends the file", 200, "QZTrue", true},
        {"no end marker, line break after True", 200, "QZTrue\r\n", false},
        {"entry among other lines", 200, "ver=1.0\r\nQZTrue#\r\n", true},
        {"entry off", 200, "QZFalse#", false},
        {"empty file", 200, "", false},
        {"not found", 404, "QZTrue#", false},
        {"server error", 500, "QZTrue#", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        std::atomic<int> requests{0};
        server.Server().Get("/softver.txt",
                            [&c, &requests](const httplib::Request&, httplib::Response& response) {
                                ++requests;
                                response.status = c.status;
                                response.set_content(c.body, "text/plain");
                            });
        server.Start();
        EXPECT_EQ(ReadSponsorSwitch(Q(server.Host())), c.on);
        EXPECT_EQ(requests, 1);
    }
}

TEST(SponsorSwitch, RedirectIsNotFollowed) {
    LocalServer server;
    std::atomic<int> movedRequests{0};
    server.Server().Get("/softver.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/moved.txt", 302);
    });
    server.Server().Get("/moved.txt",
                        [&movedRequests](const httplib::Request&, httplib::Response& response) {
                            ++movedRequests;
                            response.set_content("QZTrue#", "text/plain");
                        });
    server.Start();
    EXPECT_FALSE(ReadSponsorSwitch(Q(server.Host())));
    EXPECT_EQ(movedRequests, 0);
}

TEST(SponsorSwitch, UnreachableSiteTurnsTheGateOff) {
    struct Case {
        const char* name;
        std::function<std::string(SilentListener&)> host;
    };
    const std::vector<Case> cases = {
        {"connection refused",
         [](SilentListener& listener) {
             listener.Close();
             return listener.Host();
         }},
        {"accepted but never answered", [](SilentListener& listener) { return listener.Host(); }},
        {"no host at all", [](SilentListener&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentListener listener;
        EXPECT_FALSE(ReadSponsorSwitch(Q(c.host(listener)), 300, 300));
    }
}

}  // namespace
