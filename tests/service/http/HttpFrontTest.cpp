/*
 * Splits request targets in a table of direct checks, then runs the service and checks what its
 * HTTP side sends over real connections. Service tests start it themselves with the flags they
 * need, because some must change the rules file or a limit first. They judge the raw text of the
 * answers, and the counters on /metrics show what the lookups did inside the service. Requests
 * that move a counter must therefore come before the read of /metrics. Where a rules file is
 * written matters too: before the start it is what the service begins with, after the start it
 * counts only as a reload.
 */
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "service/http/QueryTarget.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/WindowsSkips.h"
#include "tests/service/http/ClientSocket.h"

namespace prixolo::service {
namespace {

// One request target and the parts expected from it. An empty string stands for a parameter that
// is absent.
struct TargetCase {
    const char* target;
    const char* path;
    const char* link;
    const char* stamp;
};

class ParseTargetTest : public ::testing::TestWithParam<TargetCase> {};

// The link is compared as raw text, so "%3A%2F%2F" must come out undecoded.
TEST_P(ParseTargetTest, TakesTheLinkRawUpToTheLastStamp) {
    const QueryTarget parsed = ParseTarget(GetParam().target);
    EXPECT_EQ(parsed.path, GetParam().path);
    EXPECT_EQ(parsed.link, GetParam().link);
    EXPECT_EQ(parsed.stamp, GetParam().stamp);
}

// In the second case, cutting at the first "&_=" would end the link at "id=123" and lose
// "&_=5&x=link=2"; only the last "&_=" may end it. A parameter name must match whole: "xlink="
// gives no link, yet the stamp after it is still read.
INSTANTIATE_TEST_SUITE_P(
    Targets, ParseTargetTest,
    ::testing::Values(
        TargetCase{"/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/1.html"
                   "&_=1797357600839",
                   "/ext/productLinkSearch", "http://item.jd.com/1.html", "1797357600839"},
        // The link's own "?", "&", "=" and even "&_=" stay in it.
        TargetCase{"/ext/productLinkSearch?group=items,prices&link=http://item.taobao.com/"
                   "item.htm?id=123&_=5&x=link=2&_=1797357600839",
                   "/ext/productLinkSearch", "http://item.taobao.com/item.htm?id=123&_=5&x=link=2",
                   "1797357600839"},
        TargetCase{"/ext/productLinkSearch?group=items,prices&link=http%3A%2F%2Fwww.amazon.cn%2Fdp"
                   "%2FB00ABC1234&_=1",
                   "/ext/productLinkSearch", "http%3A%2F%2Fwww.amazon.cn%2Fdp%2FB00ABC1234", "1"},
        TargetCase{"/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/1.html",
                   "/ext/productLinkSearch", "http://item.jd.com/1.html", ""},
        TargetCase{"/ext/productLinkSearch?group=items,prices", "/ext/productLinkSearch", "", ""},
        TargetCase{"/ext/productLinkSearch?xlink=http://a&_=1", "/ext/productLinkSearch", "", "1"},
        TargetCase{"/health", "/health", "", ""}));

class HttpFrontTest : public ServiceFixture {};

TEST_F(HttpFrontTest, AClientThatExpectsToContinueIsToldToOrRefusedAtOnce) {
    StartService();
    const std::string body = R"({"link":"https://item.jd.com/100012345678.html"})";
    const std::string head =
        "PUT /api/v1/watches HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Expect: 100-continue\r\nConnection: close\r\n";
    // Far less than the idle time-out the service would otherwise wait for the body.
    constexpr std::chrono::seconds kBound(5);

    ClientSocket client(service_->Port());
    ASSERT_TRUE(client.Send(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    // The body is held back until this answer is in, since sending it earlier would not show that
    // the service asks for it. The comparison is exact, so the interim answer may carry no header
    // fields.
    const std::string interim = client.ReadUntil("\r\n\r\n", kBound);
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(client.Send(body));
    const std::string answer = client.ReadUntil("}", kBound);
    EXPECT_EQ(answer.rfind("HTTP/1.1 201 Created\r\n", 0), 0u) << answer;

    // A body too long for any request is refused before it is sent.
    ClientSocket large(service_->Port());
    // The announced body is never sent. A service that waited for it would run into kBound and
    // leave no 413 to find.
    ASSERT_TRUE(large.Send(head + "Content-Length: 10000000\r\n\r\n"));
    const std::string refused = large.ReadUntil("\r\n\r\n", kBound);
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused;
}

TEST_F(HttpFrontTest, AnswersSeveralRequestsOnOneConnection) {
    StartService();
    // All three requests go out in one write and only the last asks for a close, so the connection
    // has to survive the first two answers.
    const std::string answer =
        RawExchange(service_->Port(),
                    "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                    "GET /ext/productLinkSearch?group=items,prices&link=x&_=1 HTTP/1.1\r\n"
                    "Host: 127.0.0.1\r\n\r\n"
                    "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // Each search begins where the one before it matched, so the answers must come in the order of
    // the requests. If the first is missing, health + 1 wraps to 0 and the second search starts at
    // the beginning, but the check on health still fails.
    const std::size_t health = answer.find("HTTP/1.1 200 OK");
    const std::size_t record = answer.find("HTTP/1.1 200 OK", health + 1);
    const std::size_t missing = answer.find("HTTP/1.1 404 Not Found", record);
    EXPECT_NE(health, std::string::npos) << answer;
    EXPECT_NE(record, std::string::npos) << answer;
    EXPECT_NE(missing, std::string::npos) << answer;
}

TEST_F(HttpFrontTest, MetricsAreInPrometheusTextFormat) {
    StartService();
    // The values of 1 expected below come from this single lookup, which finds a record, enrols
    // the item and has it collected from the shop.
    HttpGet(service_->Port(),
            "/ext/productLinkSearch?group=items,prices&link="
            "http://item.jd.com/100012345678.html&_=1797357600839");
    const std::string answer = HttpGet(service_->Port(), "/metrics");
    EXPECT_NE(answer.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    const std::string metrics = BodyOf(answer);
    // The last entry stops after the space, because the number of store reads is not fixed here;
    // it is enough that the line is present.
    for (const char* line :
         {"prixolo_lookups_total{result=\"record\"} 1", "prixolo_enrolments_total 1",
          "prixolo_collections_total{shop=\"jd\",outcome=\"ok\"} 1", "prixolo_items_tracked 1",
          "prixolo_items_due 0", "prixolo_shop_rule_broken{shop=\"jd\"} 0",
          "prixolo_store_read_seconds_count "}) {
        EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
    }
}

TEST_F(HttpFrontTest, EnrolmentsPerClientAreLimited) {
    // Four different items against a limit of 2 give 2 enrolled and 2 refused. The line end in the
    // expected text keeps "2" from matching "20".
    StartService({"--enrolments-per-minute", "2", "--first-wait", "0"});
    for (const char* id : {"1", "2", "3", "4"}) {
        HttpGet(service_->Port(), std::string("/ext/productLinkSearch?group=items,prices&link="
                                              "http://item.jd.com/") +
                                      id + ".html&_=1");
    }
    const std::string metrics = BodyOf(HttpGet(service_->Port(), "/metrics"));
    EXPECT_NE(metrics.find("prixolo_enrolments_total 2\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("prixolo_enrolments_refused_total 2\n"), std::string::npos);
}

TEST_F(HttpFrontTest, NoItemsAreEnrolledPastTheTrackedLimit) {
    // This limit is on the items held, not on the pace of enrolling: with room for 1, the second
    // id is refused and the tracked count stays at 1.
    StartService({"--max-items", "1", "--first-wait", "0"});
    for (const char* id : {"1", "2"}) {
        HttpGet(service_->Port(), std::string("/ext/productLinkSearch?group=items,prices&link="
                                              "http://item.jd.com/") +
                                      id + ".html&_=1");
    }
    const std::string metrics = BodyOf(HttpGet(service_->Port(), "/metrics"));
    EXPECT_NE(metrics.find("prixolo_items_tracked 1\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("prixolo_enrolments_refused_total 1\n"), std::string::npos);
}

TEST_F(HttpFrontTest, HangUpRefusesABadRulesFileAndKeepsTheOldRules) {
#ifdef _WIN32
    GTEST_SKIP() << kNoHangUp;
#else
    StartService();
    // The temporary stream closes at the end of the statement, so the broken file is complete on
    // disk before the signal tells the service to read it.
    std::ofstream(rulesPath_) << "[jd\nthis is not toml\n";
    service_->SendSignal(SIGHUP);
    // A signal brings no answer to wait for, so a fixed pause gives the service time to try the
    // new file before the lookup.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still collecting with the rules read at start.
    const std::string body =
        BodyOf(HttpGet(service_->Port(),
                       "/ext/productLinkSearch?group=items,prices&link="
                       "http://item.jd.com/100012345678.html&_=1797357600839"));
    EXPECT_NE(body.find("\"Price\":\"4999.00\""), std::string::npos) << body;
    // An exit status of 0 shows that the refused reload did not bring the service down.
    EXPECT_EQ(service_->Stop(), 0);
#endif
}

// A stop does not wait for a shop that keeps silent: the collection in flight is cut short.
TEST_F(HttpFrontTest, StopCancelsACollectionInFlight) {
    std::string rules = shop_.ShippedRulesTextPointedHere();
    const std::string page = "/item.jd.com/{id}.html";
    // Without this check a missing page address would make find return npos, and replace would
    // throw instead of giving a readable failure.
    ASSERT_NE(rules.find(page), std::string::npos);
    // Only the page part changes, so the request still goes to the test's own shop. The file must
    // be written before StartService, which makes these the rules read at the start.
    rules.replace(rules.find(page), page.size(), "/test/silent?{id}");
    std::ofstream(rulesPath_) << rules;
    StartService({"--first-wait", "0"});
    HttpGet(service_->Port(),
            "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/100012345678.html"
            "&_=1797357600839");
    const auto asked = [this] {
        // The recorded path is compared without the "?{id}" part.
        for (const testing::RecordedRequest& request : shop_.Requests()) {
            if (request.path == "/test/silent") return true;
        }
        return false;
    };
    // Waits up to 100 times 50 ms, about five seconds, for the collection to reach the shop.
    for (int i = 0; i < 100 && !asked(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // If the shop had not been asked yet, the stop would have nothing to cut short and the test
    // would prove nothing.
    ASSERT_TRUE(asked());
    // Timing starts once the request is known to be in flight. The 5000 ms bound is half the
    // shop's silence, which leaves room for a slow machine and still tells a cancelled collection
    // from one waited for.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(service_->Stop(), 0);
    // The shop keeps silent for ten seconds; the stop must not wait for it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - stopping)
                  .count(),
              5000);
}

}  // namespace
}  // namespace prixolo::service
