// The /api/v1/ endpoints through the real prixolo-service: the HTTP front, the token rules and
// the collector's looks reaching the watch list.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "service/api/WatchRequest.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/WindowsSkips.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string kJdKey = std::string("jd:") + testing::fake_items::kJd;
const std::string kJdMobileLink =
    std::string("https://item.m.jd.com/product/") + testing::fake_items::kJd + ".html";
const std::string kToken = "s3cret-token-0123456789";

// One request on a fresh connection; the whole answer. A body goes as JSON unless `headers`
// give another type; Host is the listen address unless `headers` give another.
std::string Exchange(int port, const std::string& method, const std::string& target,
                     const std::string& body = "", const std::string& headers = "") {
    const bool typed = headers.find("Content-Type:") != std::string::npos;
    const bool hosted = headers.find("Host:") != std::string::npos;
    return RawExchange(
        port, method + " " + target + " HTTP/1.1\r\n" + (hosted ? "" : "Host: 127.0.0.1\r\n") +
                  "Connection: close\r\n" + headers +
                  (body.empty() || typed ? "" : "Content-Type: application/json\r\n") +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int StatusOf(const std::string& answer) {
    return answer.size() > 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
}

bool HasHeader(const std::string& answer, const std::string& line) {
    return answer.substr(0, answer.find("\r\n\r\n")).find("\r\n" + line + "\r\n") !=
           std::string::npos;
}

class ApiServiceTest : public ServiceFixture {
  protected:
    std::string TokenFile(unsigned mode) {
        const std::string path = scratch_.File("api-token");
        std::ofstream(std::filesystem::u8path(path)) << kToken << "\n";
        SetFileMode(path, mode);
        return path;
    }
    json Watches() {
        const std::string answer = Exchange(service_->Port(), "GET", "/api/v1/watches");
        EXPECT_EQ(StatusOf(answer), 200) << answer;
        return json::parse(BodyOf(answer));
    }
};

TEST_F(ApiServiceTest, AWatchIsCreatedListedWithItsPriceAndRemoved) {
    StartService({"--interval", "3600"});
    const std::string put = Exchange(
        service_->Port(), "PUT", "/api/v1/watches",
        R"({"link":")" + kJdMobileLink + R"(","target_price":"4599.00","notify_restock":true})");
    ASSERT_EQ(StatusOf(put), 201) << put;
    EXPECT_TRUE(HasHeader(put, "Content-Type: application/json; charset=utf-8")) << put;
    EXPECT_EQ(json::parse(BodyOf(put))["key"], kJdKey);

    // The new item's first look reaches the list.
    json watches;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        watches = Watches();
        if (!watches["watches"][0]["price"].is_null()) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(watches["watches"].size(), 1u);
    EXPECT_EQ(watches["watches"][0]["price"], "4999.00");
    EXPECT_EQ(watches["watches"][0]["in_stock"], true);
    EXPECT_EQ(watches["watches"][0]["status"], "ok");
    EXPECT_EQ(watches["watches"][0]["target_price"], "4599.00");

    const std::string item = Exchange(
        service_->Port(), "GET", "/api/v1/items/jd%3A" + std::string(testing::fake_items::kJd));
    ASSERT_EQ(StatusOf(item), 200) << item;
    EXPECT_EQ(json::parse(BodyOf(item))["points"].size(), 1u);
    // The same item by its link, percent-encoded as the desktop sends it.
    const std::string byLink =
        Exchange(service_->Port(), "GET",
                 "/api/v1/items?link=https%3A%2F%2Fitem.m.jd.com%2Fproduct%2F" +
                     std::string(testing::fake_items::kJd) + ".html");
    ASSERT_EQ(StatusOf(byLink), 200) << byLink;
    EXPECT_EQ(BodyOf(byLink), BodyOf(item));

    EXPECT_EQ(StatusOf(Exchange(service_->Port(), "DELETE", "/api/v1/watches/" + kJdKey)), 204);
    EXPECT_EQ(StatusOf(Exchange(service_->Port(), "DELETE", "/api/v1/watches/" + kJdKey)), 404);
    EXPECT_EQ(Watches()["watches"], json::array());
    // The lookup's query is answered as before.
    EXPECT_EQ(Lookup(std::string("http://item.jd.com/") + testing::fake_items::kJd + ".html")
                  .title.isEmpty(),
              false);
}

TEST_F(ApiServiceTest, TheFrontRefusesInJson) {
    StartService({"--interval", "3600"});
    const std::string big =
        Exchange(service_->Port(), "PUT", "/api/v1/watches", std::string(kLargestApiBody + 1, ' '));
    EXPECT_EQ(StatusOf(big), 413) << big.substr(0, 200);
    EXPECT_TRUE(json::parse(BodyOf(big)).contains("error"));

    const std::string wrongMethod = Exchange(service_->Port(), "POST", "/api/v1/watches", "{}");
    EXPECT_EQ(StatusOf(wrongMethod), 405);
    EXPECT_TRUE(HasHeader(wrongMethod, "Allow: GET, HEAD, PUT")) << wrongMethod;

    const std::string unknown = Exchange(service_->Port(), "GET", "/api/v1/nothing");
    EXPECT_EQ(StatusOf(unknown), 404);
    EXPECT_TRUE(json::parse(BodyOf(unknown)).contains("error"));
}

TEST_F(ApiServiceTest, AWebPagesRequestsReachNoEndpointButTheLookupStaysOpen) {
    StartService({"--interval", "3600"});
    const int port = service_->Port();
    const std::string rebound = "Host: rebind.attacker.example:" + std::to_string(port) + "\r\n";
    const std::string watch = R"({"link":")" + kJdMobileLink + R"("})";
    struct Case {
        const char* what;
        std::string method, target, body, headers;
        int status;
    };
    for (const Case& c : {
             Case{"a rebound list", "GET", "/api/v1/watches", "", rebound, 403},
             Case{"a rebound watch", "PUT", "/api/v1/watches", watch,
                  rebound + "Content-Type: text/plain\r\n", 403},
             Case{"a cross-site claim", "POST", "/api/v1/alerts/shown", R"({"ids":[1]})",
                  "Origin: http://evil.example\r\nContent-Type: text/plain\r\n", 403},
             Case{"a watch as text", "PUT", "/api/v1/watches", watch,
                  "Content-Type: text/plain\r\n", 415},
             Case{"the program's list", "GET", "/api/v1/watches", "",
                  "Host: localhost:" + std::to_string(port) + "\r\n", 200},
         }) {
        const std::string answer = Exchange(port, c.method, c.target, c.body, c.headers);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer;
    }
    EXPECT_EQ(Watches()["watches"], json::array());
    // The lookup is answered whatever its Host, as the program sends it.
    const std::string lookup =
        RawExchange(port, std::string("GET /ext/productLinkSearch?link=http://item.jd.com/") +
                              testing::fake_items::kJd + ".html&_=1 HTTP/1.1\r\n" + rebound +
                              "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(lookup), 200) << lookup;
}

TEST_F(ApiServiceTest, WithATokenFileTheApiNeedsTheTokenAndTheLookupDoesNot) {
    StartService({"--interval", "3600", "--api-token-file", TokenFile(0600)});
    const int port = service_->Port();
    const std::string none = Exchange(port, "GET", "/api/v1/watches");
    EXPECT_EQ(StatusOf(none), 401);
    EXPECT_TRUE(HasHeader(none, "WWW-Authenticate: Bearer")) << none;
    EXPECT_EQ(StatusOf(Exchange(port, "GET", "/api/v1/watches", "",
                                "Authorization: Bearer wrong-token-0123456789\r\n")),
              401);
    EXPECT_EQ(StatusOf(Exchange(port, "GET", "/api/v1/watches", "",
                                "Authorization: Bearer " + kToken + "\r\n")),
              200);
    // A packager's own name for the service, as the program would send it.
    EXPECT_EQ(StatusOf(Exchange(
                  port, "GET", "/api/v1/watches", "",
                  "Host: prices.example.org:18080\r\nAuthorization: Bearer " + kToken + "\r\n")),
              200);
    EXPECT_EQ(StatusOf(HttpGet(port, "/health")), 200);
    EXPECT_EQ(
        StatusOf(HttpGet(port, std::string("/ext/productLinkSearch?link=http://item.jd.com/") +
                                   testing::fake_items::kJd + ".html&_=1")),
        200);
}

TEST_F(ApiServiceTest, ServeRefusesToListenOffLoopbackWithoutAPrivateTokenFile) {
    const std::vector<std::string> serve = {
        "serve",   "--listen", "0.0.0.0:0", "--database", "sqlite:" + DatabasePath(),
        "--rules", rulesPath_};
    const CommandResult bare = RunServiceCommand(serve);
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.err.find("--api-token-file"), std::string::npos) << bare.err;

    if (kOnWindows) GTEST_SKIP() << "a token file others can read: " << kNoFileModes;
    std::vector<std::string> shared = serve;
    shared.insert(shared.end(), {"--api-token-file", TokenFile(0644)});
    const CommandResult readable = RunServiceCommand(shared);
    EXPECT_EQ(readable.exitCode, 1);
    EXPECT_EQ(readable.err.find(kToken), std::string::npos) << "the token is never shown";
}

}  // namespace
}  // namespace prixolo::service
