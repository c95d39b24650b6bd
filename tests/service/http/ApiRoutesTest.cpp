// The /api/v1/ handlers against a real SqliteStore in a scratch folder, without the HTTP front.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service/api/WatchRequest.h"
#include "service/core/Money.h"
#include "service/http/ApiRoutes.h"
#include "service/store/SqliteStore.h"
#include "tests/service/ScratchDir.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

using nlohmann::json;

constexpr EpochSeconds kNoon = SecondsSinceEpoch(1'765'800'000);  // 2025-12-15 12:00:00 UTC
constexpr std::chrono::hours kDay(24);
// Both JD links below, the desktop and the mobile one, lead to this one key.
const std::string kJdKey = "jd:100012345678";
const std::string kJdLink = "https://item.jd.com/100012345678.html";
const std::string kJdMobileLink = "https://item.m.jd.com/product/100012345678.html";
// This key contains a slash and leading zeros: it shows that a key in a path may span a slash, and
// that the digits are kept as text.
const std::string kSuningKey = "suning:0070123456/10012345";
const std::string kSuningLink = "https://product.suning.com/0070123456/10012345.html";

// rest is pasted in behind the link's value, so it must start with its own comma:
// `,"drop_percent":5` gives {"link":"...","drop_percent":5}.
std::string WatchBody(const std::string& link, const std::string& rest = "") {
    return R"({"link":")" + link + "\"" + rest + "}";
}

class ApiRoutesTest : public ::testing::Test {
  protected:
    // The parameters let derived fixtures change the enrolment limit or the access rules. Members
    // are built in the order of their declaration: the store, the clock, the metrics and wakes_
    // must stay ahead of answers_ and api_, which are constructed from them or count through them.
    explicit ApiRoutesTest(int enrolmentsPerMinute = 60, ApiAccess access = ApiAccess())
        : store_(scratch_.File("prices.sqlite"), CompiledHostSettings()),
          clock_(EpochMillis(kNoon)),
          answers_(store_, clock_, metrics_, CompiledShopHosts(), Settings(enrolmentsPerMinute),
                   [this] { ++wakes_; }),
          api_(store_, store_, answers_, clock_, CompiledShopHosts(), std::move(access)) {}

    // Static because it runs inside the constructor's initialiser list and needs nothing from the
    // unfinished fixture.
    static AnswerSettings Settings(int enrolmentsPerMinute) {
        AnswerSettings settings;
        settings.enrolmentsPerMinute = enrolmentsPerMinute;
        return settings;
    }

    // As the program sends it: a body as JSON, Host the listen address.
    Reply Call(std::string_view method, std::string_view target, std::string_view body = "",
               std::string_view authorization = "") {
        HttpRequest request{method, target, body, authorization, "127.0.0.1"};
        request.host = "127.0.0.1:18080";
        if (!body.empty()) request.contentType = "application/json";
        return api_.Handle(request);
    }
    static json Body(const Reply& reply) { return json::parse(reply.body); }
    // Dereferences without a check, so the text must be a well-formed key. IdOf needs more: its
    // item must already be tracked, or it reads an empty optional.
    static ItemKey Key(const std::string& text) { return *ItemKeyFromText(text); }
    std::int64_t IdOf(const std::string& key) { return store_.ReadRecord(Key(key))->itemId; }
    // A look that saw `price` (none: out of stock) at `at`.
    void Observe(const std::string& key, std::optional<std::int64_t> price, EpochSeconds at) {
        // Writes straight to the store, past the API, so a view the API has kept is not told. A
        // test that lists watches after this calls Views().ItemRecorded or lets the view age.
        Observation seen;
        seen.title = "小米 Redmi K70";
        seen.priceFen = price;
        // Price and availability go together here: no price means out of stock.
        seen.availability = price ? Availability::InStock : Availability::OutOfStock;
        store_.RecordObservation(IdOf(key), seen, at, at + 3600s);
    }

    ScratchDir scratch_;
    SqliteStore store_;
    ManualClock clock_;
    Metrics metrics_;
    int wakes_ = 0;
    LookupAnswers answers_;
    ApiRoutes api_;
};

TEST_F(ApiRoutesTest, PutCreatesThenUpdatesAndTheListShowsTheWatch) {
    // Sent with the mobile link, while the reply carries the desktop one. The second PUT uses the
    // desktop link and still finds this watch, because both are reduced to the same key.
    const Reply created =
        Call("PUT", "/api/v1/watches",
             WatchBody(kJdMobileLink, R"(,"target_price":"1799.00","drop_percent":5)"));
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(Body(created)["key"], kJdKey);
    EXPECT_EQ(Body(created)["link"], "http://item.jd.com/100012345678.html");
    EXPECT_EQ(Body(created)["target_price"], "1799.00");
    EXPECT_EQ(Body(created)["drop_percent"], 5);
    EXPECT_EQ(Body(created)["notify_restock"], false);
    EXPECT_EQ(Body(created)["watched_at"], "2025-12-15T12:00:00Z");
    EXPECT_EQ(wakes_, 1) << "a new item wakes the collectors";

    // An explicit null clears the target that the first PUT set, and the status is 200 because the
    // watch already existed.
    const Reply updated = Call("PUT", "/api/v1/watches",
                               WatchBody(kJdLink, R"(,"target_price":null,"notify_restock":true)"));
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_TRUE(Body(updated)["target_price"].is_null());
    EXPECT_EQ(Body(updated)["notify_restock"], true);
    // Still one: the item was already tracked, so the update gives the collectors nothing new to
    // fetch.
    EXPECT_EQ(wakes_, 1);

    const json list = Body(Call("GET", "/api/v1/watches"));
    ASSERT_EQ(list["watches"].size(), 1u);
    const json& watch = list["watches"][0];
    EXPECT_EQ(watch["key"], kJdKey);
    EXPECT_EQ(watch["notify_restock"], true);
    // Before the first look there is no price and the item counts as not in stock, yet its status
    // is "ok" and the deal is an object rather than null.
    EXPECT_TRUE(watch["price"].is_null()) << "not looked at yet";
    EXPECT_EQ(watch["in_stock"], false);
    EXPECT_EQ(watch["status"], "ok");
    EXPECT_TRUE(watch["deal"].is_object());
}

TEST_F(ApiRoutesTest, ListByLinkHoldsOnlyThatItemsWatch) {
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kJdLink)).status, 201);
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kSuningLink)).status, 201);

    const json jd = Body(Call("GET",
                              "/api/v1/watches?link=https%3A%2F%2Fitem.m.jd.com%2Fproduct%2F"
                              "100012345678.html%3Fsku%3D1"));
    ASSERT_EQ(jd["watches"].size(), 1u);
    EXPECT_EQ(jd["watches"][0]["key"], kJdKey);
    // A valid link to an item nobody watches gives an empty array. A link of no known shop, and
    // one with a broken escape, are refused below with 400.
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches?link=http://item.jd.com/1.html"))["watches"],
              json::array());
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches"))["watches"].size(), 2u);

    const Reply unknown = Call("GET", "/api/v1/watches?link=https%3A%2F%2Fexample.com%2F1");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_TRUE(Body(unknown)["error"].is_string());
    EXPECT_EQ(Call("GET", "/api/v1/watches?link=%zz").status, 400);
}

TEST_F(ApiRoutesTest, DeleteTakesAPercentEncodedOrPlainKey) {
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kSuningLink)).status, 201);
    // %3A stands for the colon and %2F for the slash, so this path names kSuningKey. The second,
    // identical call finds no watch left and gets 404.
    EXPECT_EQ(Call("DELETE", "/api/v1/watches/suning%3A0070123456%2F10012345").status, 204);
    EXPECT_EQ(Call("DELETE", "/api/v1/watches/suning%3A0070123456%2F10012345").status, 404);
    // 201 again, since the watch was really gone although its item stayed in the store.
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kSuningLink)).status, 201);
    // Here the key's slash stands unencoded in the path. It must be read as part of the key and
    // not as the start of a further path segment.
    EXPECT_EQ(Call("DELETE", "/api/v1/watches/" + kSuningKey).status, 204);
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches"))["watches"], json::array());
    // The item stays tracked.
    EXPECT_TRUE(store_.ReadRecord(Key(kSuningKey)));
    // Text that is no key at all gets 400, which keeps it apart from the 404 for a good key
    // without a watch.
    EXPECT_EQ(Call("DELETE", "/api/v1/watches/jd:1.html").status, 400);
}

TEST_F(ApiRoutesTest, BadRequestsAreRefusedWithAMessageAndStoreNothing) {
    struct Case {
        std::string body;
        int status;
    };
    // Besides foreign and malformed links, the cases cover prices that are grouped with a comma,
    // negative, zero, too large or sent as a number, a drop of 100 percent, and an unknown field.
    // In the last one the padding alone is as long as the limit, so the body exceeds it: the size
    // is answered with 413 before the unknown field could give a 400.
    for (const Case& c : {
             Case{WatchBody("https://www.example.com/item.htm?id=556677889"), 400},
             Case{WatchBody("https://item.jd.com/abc.html"), 400},
             Case{WatchBody(kJdLink, R"(,"target_price":"1,799.00")"), 400},
             Case{WatchBody(kJdLink, R"(,"target_price":"-5.00")"), 400},
             Case{WatchBody(kJdLink, R"(,"target_price":"0.00")"), 400},
             Case{WatchBody(kJdLink, R"(,"target_price":"99999999999.00")"), 400},
             Case{WatchBody(kJdLink, R"(,"target_price":1799)"), 400},
             Case{WatchBody(kJdLink, R"(,"drop_percent":100)"), 400},
             Case{WatchBody(kJdLink, R"(,"colour":"red")"), 400},
             Case{"not json", 400},
             Case{"", 400},
             Case{WatchBody(kJdLink, R"(,"pad":")" + std::string(kLargestApiBody, 'x') + "\""),
                  413},
         }) {
        const Reply reply = Call("PUT", "/api/v1/watches", c.body);
        // Only the first 80 characters are printed, because the oversized body would flood the
        // output.
        EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 80);
        EXPECT_FALSE(Body(reply)["error"].get<std::string>().empty()) << c.body.substr(0, 80);
    }
    // Both counts matter: a request refused late could leave an enrolled item behind without any
    // watch on it.
    EXPECT_EQ(store_.CountWatches(), 0);
    EXPECT_EQ(store_.CountItems(), 0);
}

TEST_F(ApiRoutesTest, RoutesAnswerUnknownPathsAndWrongMethods) {
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* allow;
    };
    // A wrong method on a known path is 405 with the methods it takes; a path that matches no
    // route is 404. A trailing slash with no key behind it and a longer word such as itemsx must
    // not match by prefix, and a query does not change the route.
    for (const Case& c : {
             Case{"GET", "/api/v1/", 404, ""},
             Case{"GET", "/api/v1/watch", 404, ""},
             Case{"GET", "/api/v1/watches/", 404, ""},
             Case{"POST", "/api/v1/watches", 405, "GET, HEAD, PUT"},
             Case{"GET", "/api/v1/watches/jd:1", 405, "DELETE"},
             Case{"PUT", "/api/v1/items/jd:1", 405, "GET, HEAD"},
             Case{"POST", "/api/v1/items?link=x", 405, "GET, HEAD"},
             Case{"GET", "/api/v1/items/", 404, ""},
             Case{"GET", "/api/v1/itemsx", 404, ""},
             Case{"DELETE", "/api/v1/alerts", 405, "GET, HEAD"},
             Case{"GET", "/api/v1/alerts/shown", 405, "POST"},
             Case{"PUT", "/api/v1/alerts/shown", 405, "POST"},
             Case{"POST", "/api/v1/alerts/other", 404, ""},
         }) {
        const Reply reply = Call(c.method, c.target);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        // Stays empty when the reply has no Allow header, so "" in the table requires that the 404
        // replies carry none.
        std::string allow;
        for (const auto& [name, value] : reply.headers) {
            if (name == "Allow") allow = value;
        }
        EXPECT_EQ(allow, c.allow) << c.method << " " << c.target;
        EXPECT_TRUE(Body(reply).contains("error"));
    }
}

TEST_F(ApiRoutesTest, AnItemAnswersWithItsPointsAndDealOnlyWhenTracked) {
    // Imported history, oldest first: 2099.00 twenty days ago, out of stock ten days ago, 1799.00
    // two days ago. The item is tracked without any watch.
    store_.ImportPoint(Key(kSuningKey), {kNoon - 20 * kDay, 209900}, kNoon);
    store_.ImportPoint(Key(kSuningKey), {kNoon - 10 * kDay, std::nullopt}, kNoon);
    store_.ImportPoint(Key(kSuningKey), {kNoon - 2 * kDay, 179900}, kNoon);

    const Reply item = Call("GET", "/api/v1/items/suning%3A0070123456%2F10012345");
    ASSERT_EQ(item.status, 200) << item.body;
    const json body = Body(item);
    EXPECT_EQ(body["key"], kSuningKey);
    EXPECT_EQ(body["price"], "1799.00");
    EXPECT_EQ(body["in_stock"], true);
    ASSERT_EQ(body["points"].size(), 3u);
    // The spell out of stock is a point of its own, with null for its price.
    EXPECT_TRUE(body["points"][1]["price"].is_null());
    // The cut is measured across that gap: from 2099.00, the last price before it, to 1799.00.
    EXPECT_EQ(body["deal"]["last_cut"]["from"], "2099.00");
    EXPECT_EQ(body["deal"]["last_cut"]["to"], "1799.00");
    EXPECT_EQ(body["lowest"]["price"], "1799.00");
    EXPECT_EQ(body["highest"]["price"], "2099.00");

    // A well-formed key that is not tracked gets 404, an incomplete one 400.
    EXPECT_EQ(Call("GET", "/api/v1/items/" + kJdKey).status, 404);
    EXPECT_EQ(Call("GET", "/api/v1/items/jd:").status, 400);
}

TEST_F(ApiRoutesTest, AnItemIsFoundByItsLinkAsByItsKeyWithoutEnrolling) {
    store_.ImportPoint(Key(kJdKey), {kNoon - 3 * kDay, 199900}, kNoon);
    store_.ImportPoint(Key(kJdKey), {kNoon - kDay, 189900}, kNoon);
    // This reply is the yardstick: each link form below must give the very same body, byte for
    // byte.
    const Reply byKey = Call("GET", "/api/v1/items/" + kJdKey);
    ASSERT_EQ(byKey.status, 200) << byKey.body;

    // The link is read as a pasted one: encoded or not, the mobile form with a query.
    for (const char* link : {"https%3A%2F%2Fitem.jd.com%2F100012345678.html",
                             "https%3A%2F%2Fitem.m.jd.com%2Fproduct%2F100012345678.html%3Fsku%3D1",
                             "http://item.jd.com/100012345678.html"}) {
        const Reply byLink = Call("GET", std::string("/api/v1/items?link=") + link);
        EXPECT_EQ(byLink.status, 200) << link;
        EXPECT_EQ(byLink.body, byKey.body) << link;
    }

    struct Refused {
        const char* query;
        int status;
    };
    // The first case is a good link to an untracked item, hence 404. The others never lead to an
    // item: a foreign link, an empty or missing parameter, a differently named one, and escapes
    // that are cut short or not hexadecimal.
    for (const Refused& c : {
             Refused{"?link=https%3A%2F%2Fitem.jd.com%2F42.html", 404},  // not tracked
             Refused{"?link=https%3A%2F%2Fexample.com%2F42.html", 400},  // no shop's link
             Refused{"?link=", 400},
             Refused{"", 400},
             Refused{"?other=1", 400},
             Refused{"?link=%E4%B", 400},  // broken escapes
             Refused{"?link=%zz", 400},
         }) {
        const Reply reply = Call("GET", std::string("/api/v1/items") + c.query);
        EXPECT_EQ(reply.status, c.status) << c.query;
        EXPECT_TRUE(Body(reply).contains("error")) << c.query;
    }
    EXPECT_FALSE(store_.ReadRecord(Key("jd:42"))) << "a lookup by link enrols nothing";
}

TEST_F(ApiRoutesTest, AlertsComeOldestFirstWithinTheLimit) {
    ASSERT_EQ(
        Call("PUT", "/api/v1/watches", WatchBody(kJdLink, R"(,"target_price":"1799.00")")).status,
        201);
    // 1899.00 lies above the target of 1799.00. The next look is exactly at the target, and that
    // already counts as below_target.
    Observe(kJdKey, 189900, kNoon + 60s);
    Observe(kJdKey, 179900, kNoon + 120s);
    const json all = Body(Call("GET", "/api/v1/alerts"));
    // At least one, not exactly one, so the test does not fix whether the same fall also raises
    // alerts of another kind.
    ASSERT_GE(all["alerts"].size(), 1u) << all;
    EXPECT_EQ(all["alerts"][0]["kind"], "below_target");
    EXPECT_EQ(all["alerts"][0]["new_price"], "1799.00");
    const std::int64_t first = all["alerts"][0]["id"];
    // after leaves out the alert with the given id itself, so exactly one fewer comes back.
    EXPECT_EQ(Body(Call("GET", "/api/v1/alerts?after=" + std::to_string(first)))["alerts"].size(),
              all["alerts"].size() - 1);
    EXPECT_EQ(Body(Call("GET", "/api/v1/alerts?limit=1"))["alerts"].size(), 1u);
    // A limit that is too generous is still answered, while zero, negative and non-numeric ones
    // are refused below.
    EXPECT_EQ(Call("GET", "/api/v1/alerts?limit=100000").status, 200);

    // 99999999999999999999 has 20 digits and does not fit a signed 64-bit integer, whose largest
    // value has 19. It must be refused rather than wrapped round or cut.
    for (const char* bad : {"?limit=0", "?limit=-1", "?limit=ten", "?after=-1", "?after=1.5",
                            "?after=99999999999999999999", "?after=%"}) {
        EXPECT_EQ(Call("GET", std::string("/api/v1/alerts") + bad).status, 400) << bad;
    }
}

TEST_F(ApiRoutesTest, AProgramClaimsTheAlertsItShowsOnce) {
    ASSERT_EQ(
        Call("PUT", "/api/v1/watches", WatchBody(kJdLink, R"(,"target_price":"1799.00")")).status,
        201);
    for (int i = 0; i < 3; ++i) {  // below the target and back above, three times
        // The looks fall at minutes 1, 3 and 5, with the price back above the target at minutes 2,
        // 4 and 6. Each rise arms the watch again, so three falls give three alerts.
        Observe(kJdKey, 179900, kNoon + (2 * i + 1) * 1min);
        Observe(kJdKey, 189900, kNoon + (2 * i + 2) * 1min);
    }
    std::vector<std::int64_t> ids;
    const json before = Body(Call("GET", "/api/v1/alerts"));
    for (const json& alert : before["alerts"]) {
        EXPECT_EQ(alert["shown"], false);
        ids.push_back(alert["id"]);
    }
    ASSERT_EQ(ids.size(), 3u);
    // The desktop channel takes the middle alert first, directly in the store, so that the API's
    // claim below meets one that is already marked.
    ASSERT_EQ(store_.ClaimAlertsShown({ids[1]}, kShownByDesktopChannel, MillisSinceEpoch(1)).size(),
              1u);

    const auto claim = [this](const json& ids) {
        return Call("POST", "/api/v1/alerts/shown", json{{"ids", ids}}.dump());
    };
    // Four ids in one request: two free, one already shown and one that does not exist. The last
    // two do not make the request fail; they are just absent from the reply.
    const Reply first = claim({ids[0], ids[1], ids[2], 999'999});
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.contentType, "application/json; charset=utf-8");
    // Not the one the desktop channel showed, nor an unknown id.
    EXPECT_EQ(Body(first), (json{{"claimed", {ids[0], ids[2]}}}));
    // Claiming again gives an empty list with no error, so a program that repeats its request
    // learns that it has nothing new to show.
    EXPECT_EQ(Body(claim({ids[0], ids[2]})), (json{{"claimed", json::array()}}));
    EXPECT_EQ(Body(claim(json::array())), (json{{"claimed", json::array()}}));
    const json after = Body(Call("GET", "/api/v1/alerts"));
    ASSERT_EQ(after["alerts"].size(), 3u);
    for (const json& alert : after["alerts"]) {
        EXPECT_EQ(alert["shown"], true) << alert;
    }
    // The claim marked alert 0 for the program but did not overwrite the desktop channel's mark on
    // alert 1.
    EXPECT_EQ(store_.ReadAlerts(0, 10)[0].shownBy, kShownByProgram);
    EXPECT_EQ(store_.ReadAlerts(0, 10)[1].shownBy, kShownByDesktopChannel);
}

TEST_F(ApiRoutesTest, AClaimWithABadBodyIsRefusedAndMarksNothing) {
    ASSERT_EQ(
        Call("PUT", "/api/v1/watches", WatchBody(kJdLink, R"(,"target_price":"1799.00")")).status,
        201);
    // Creates one real, unclaimed alert. Without it the final check would have nothing that a
    // wrongly accepted body could mark.
    Observe(kJdKey, 179900, kNoon + 60s);
    const std::int64_t id = store_.ReadAlerts(0, 1).at(0).id;
    // The same real id 101 times, one entry past the limit of 100; the length of the list is what
    // gets it refused.
    const std::string listOf101 = json{{"ids", std::vector<std::int64_t>(101, id)}}.dump();
    // says is a part of the expected message, so a body refused for another reason than the
    // intended one fails too. Among the ids, 18446744073709551615 is beyond the signed 64-bit
    // range, and 1e3 is a whole value that JSON parsing yields as a floating-point number. One
    // case pairs the real id with 0: a single bad entry must refuse the whole list.
    const struct {
        std::string body;
        std::string says;
    } cases[] = {
        {"", "不是 JSON"},
        {"{\"ids\":[1", "不是 JSON"},
        {"[1]", "JSON 对象"},
        {"{}", "缺少 ids"},
        {R"({"ids":[1],"by":"program"})", "未知字段 \"by\""},
        {R"({"ids":1})", "ids 应为至多"},
        {R"({"ids":null})", "ids 应为至多"},
        {R"({"ids":[0]})", "ids 应为至多"},
        {R"({"ids":[-3]})", "ids 应为至多"},
        {R"({"ids":[1.5]})", "ids 应为至多"},
        {R"({"ids":["1"]})", "ids 应为至多"},
        {R"({"ids":[true]})", "ids 应为至多"},
        {R"({"ids":[18446744073709551615]})", "ids 应为至多"},
        {R"({"ids":[1e3]})", "ids 应为至多"},
        {"{\"ids\":[" + std::to_string(id) + ",0]}", "ids 应为至多"},
        {listOf101, "至多 100 个"},
    };
    for (const auto& c : cases) {
        const Reply reply = Call("POST", "/api/v1/alerts/shown", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        EXPECT_NE(Body(reply)["error"].get<std::string>().find(c.says), std::string::npos)
            << c.body << ": " << reply.body;
    }
    // Holds for the mixed list as well, so the ids are checked before the first one is marked.
    EXPECT_EQ(store_.ReadAlerts(0, 1).at(0).shownBy, std::nullopt);
}

TEST_F(ApiRoutesTest, TheListShowsALookAtOnceWhenTold) {
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kJdLink)).status, 201);
    Observe(kJdKey, 189900, kNoon);
    // Observe went past the API, so this call tells the kept views that the item has changed and
    // must be read again.
    api_.Views().ItemRecorded(Key(kJdKey));
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches"))["watches"][0]["price"], "1899.00");

    // A write nobody was told of (another instance) shows once the kept view is old.
    Observe(kJdKey, 179900, kNoon + 1s);
    // The store already holds 1799.00, but without being told the list still serves its kept view.
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches"))["watches"][0]["price"], "1899.00");
    // The clock is moved by the view's full lifetime, after which it counts as old and the next
    // list reads the store.
    clock_.Advance(kItemViewLifetime);
    const json watch = Body(Call("GET", "/api/v1/watches"))["watches"][0];
    EXPECT_EQ(watch["price"], "1799.00");
    EXPECT_EQ(watch["lowest"]["price"], "1799.00");
    EXPECT_EQ(watch["highest"]["price"], "1899.00");
    // The time of the look itself, one second past noon, and not the time at which the list was
    // read.
    EXPECT_EQ(watch["last_checked"], "2025-12-15T12:00:01Z");
}

TEST_F(ApiRoutesTest, AListOfManyItemsNotKeptShowsEachItemsOwnView) {
    // Enough items that the list reads them in one batch; watched in the opposite order of
    // their ids, each with its own price, one failing and one never looked at.
    constexpr int kItems = 12;
    std::vector<std::string> keys;
    for (int i = 0; i < kItems; ++i) {
        keys.push_back("jd:" + std::to_string(1000 + i));
        // Enrolled directly in the store in rising order, which gives the ids the same order as i
        // and does not touch the limit on enrolments.
        store_.Enrol(Key(keys.back()), kNoon);
        if (i != 5) Observe(keys.back(), 100000 + i * 100, kNoon);
    }
    // The failure comes a second after item 3's good look, so its row must show both: the price
    // 1003.00 from the look and the status "failing".
    store_.RecordFailure(IdOf(keys[3]), CollectOutcome::Blocked, "blocked: HTTP 403", kNoon + 1s,
                         kNoon + 3600s);
    // Watched from item 11 down to item 0, a second apart, so that the watch times differ and the
    // order of the list is settled.
    for (int i = kItems - 1; i >= 0; --i) {
        clock_.Advance(std::chrono::seconds(1));
        const std::string link = "https://item.jd.com/" + std::to_string(1000 + i) + ".html";
        ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(link)).status, 201);
    }
    clock_.Advance(kItemViewLifetime);  // nothing kept from the PUTs

    const Reply cold = Call("GET", "/api/v1/watches");
    ASSERT_EQ(cold.status, 200) << cold.body;
    const json watches = Body(cold)["watches"];
    ASSERT_EQ(watches.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        // The list runs from the oldest watch to the newest: item 11, watched first, is at
        // position 0, and item 0 is at position 11. A batch read that paired views with rows by id
        // order would put wrong prices here.
        const json& watch = watches[static_cast<std::size_t>(kItems - 1 - i)];
        SCOPED_TRACE(keys[static_cast<std::size_t>(i)]);
        EXPECT_EQ(watch["key"], keys[static_cast<std::size_t>(i)]);
        if (i == 5) {
            EXPECT_TRUE(watch["price"].is_null());
        } else {
            // The price depends on i, so each row has its own: item 0 costs 100000 fen, which is
            // 1000.00, and item 11 costs 1011.00.
            EXPECT_EQ(watch["price"], YuanText(100000 + i * 100));
        }
        EXPECT_EQ(watch["status"], i == 3 ? "failing" : "ok");
    }
    // Compares the whole text, so views served from memory must be the same as those just read in
    // the batch.
    EXPECT_EQ(Call("GET", "/api/v1/watches").body, cold.body) << "kept as read";
}

TEST_F(ApiRoutesTest, StatusFollowsTheLastLook) {
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kJdLink)).status, 201);
    struct Case {
        CollectOutcome outcome;
        const char* status;
        const char* reason;  // nullptr: null
    };
    EpochSeconds at = kNoon;
    // Each outcome is stored with the same reason text. The three failures pass it on, while for
    // Gone and Disabled the status says it all and the reason must be null.
    for (const Case& c : {
             Case{CollectOutcome::NetworkError, "failing", "HTTP 503"},
             Case{CollectOutcome::Empty, "failing", "HTTP 503"},
             Case{CollectOutcome::Blocked, "failing", "HTTP 503"},
             Case{CollectOutcome::Gone, "gone", nullptr},
             Case{CollectOutcome::Disabled, "shop_off", nullptr},
         }) {
        // Each look is a minute later than the one before, so the row's outcome is the latest one
        // when the list is read.
        at += 1min;
        store_.RecordFailure(IdOf(kJdKey), c.outcome, "HTTP 503", at, at + 3600s);
        // Without this the list could repeat the status kept from the previous round.
        api_.Views().ItemRecorded(Key(kJdKey));
        const json watch = Body(Call("GET", "/api/v1/watches"))["watches"][0];
        EXPECT_EQ(watch["status"], c.status) << OutcomeName(c.outcome);
        if (c.reason) {
            EXPECT_NE(watch["status_reason"].get<std::string>().find(c.reason), std::string::npos)
                << watch["status_reason"];
        } else {
            EXPECT_TRUE(watch["status_reason"].is_null());
        }
    }
    // at is moved on inside the call, so this look is later than the last failure; one good look
    // is enough to bring the status back to "ok".
    Observe(kJdKey, 189900, at += 1s);
    api_.Views().ItemRecorded(Key(kJdKey));
    EXPECT_EQ(Body(Call("GET", "/api/v1/watches"))["watches"][0]["status"], "ok");
}

class ApiEnrolmentTest : public ApiRoutesTest {
  protected:
    // One enrolment a minute, so the second new item already meets the limit.
    ApiEnrolmentTest() : ApiRoutesTest(1) {}
};

TEST_F(ApiEnrolmentTest, NewItemsKeepToTheEnrolmentLimits) {
    ASSERT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kJdLink)).status, 201);
    // The first PUT used up this minute's enrolment. The refusal comes before anything is written,
    // as the next check on the store shows.
    const Reply refused = Call("PUT", "/api/v1/watches", WatchBody(kSuningLink));
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(store_.ReadRecord(Key(kSuningKey)));
    // A watch on an item already tracked enrols nothing.
    store_.Enrol(Key(kSuningKey), kNoon);
    // The item was enrolled past the API, so this watch is new (201) but its item is not, and the
    // spent limit does not matter. The next PUT only updates a watch and gets 200.
    EXPECT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kSuningLink)).status, 201);
    EXPECT_EQ(Call("PUT", "/api/v1/watches", WatchBody(kJdLink)).status, 200);
    // A minute later the limit has room for one new item again.
    clock_.Advance(std::chrono::minutes(1));
    EXPECT_EQ(Call("PUT", "/api/v1/watches", WatchBody("https://item.jd.com/1.html")).status, 201);
}

// The listen address 127.0.0.1, a program built to ask "prixolo.test:18080", a paired extension.
class ApiWebPageTest : public ApiRoutesTest {
  protected:
    static constexpr const char* kExtension = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    // PairedAccess is static, as it runs before the base class and the fixture exist.
    ApiWebPageTest() : ApiRoutesTest(60, PairedAccess()) {}
    static ApiAccess PairedAccess() {
        // The empty second argument means no token file, which is allowed because the listen
        // address is loopback. The list adds a host name that is accepted besides the loopback
        // ones.
        ApiAccess access = ApiAccessFor("127.0.0.1", "", {"prixolo.test:18080"});
        // Allows the origin directly, which spares this fixture the exchange of a pairing code.
        access.Pages().AllowOrigin(kExtension);
        return access;
    }
};

TEST_F(ApiWebPageTest, OnlyRequestsNoWebPageCanMakeGetIn) {
    ASSERT_EQ(
        Call("PUT", "/api/v1/watches", WatchBody(kJdLink, R"(,"target_price":"1799.00")")).status,
        201);
    Observe(kJdKey, 179900, kNoon + 60s);
    // The claim and the watch below are valid bodies, so each refusal in the table must come from
    // the Host, the Origin or the content type.
    const std::int64_t alert = store_.ReadAlerts(0, 1).at(0).id;
    const std::string claim = "{\"ids\":[" + std::to_string(alert) + "]}";
    const std::string watch = WatchBody(kSuningLink);
    const std::string list = "/api/v1/watches";
    const std::string shown = "/api/v1/alerts/shown";
    const std::string here = "127.0.0.1:18080";
    struct Case {
        const char* what;
        std::string method, target, host, origin, contentType, body;
        int status;
    };
    // Host comes first: loopback addresses and localhost names pass in any case, with a final dot
    // or without a port, but not as a mere prefix or suffix of another name. Then Origin: any page
    // is refused, even one from this machine or "null", and of the extensions only the paired one
    // passes. Last the type: a body that is not application/json gets 415. Where both a page's
    // origin and the type are wrong, the 403 wins.
    for (const Case& c : {
             Case{"the listen address", "GET", list, here, "", "", "", 200},
             Case{"another loopback address", "GET", list, "127.0.0.2", "", "", "", 200},
             Case{"localhost", "GET", list, "localhost:18080", "", "", "", 200},
             Case{"localhost with a final dot", "GET", list, "LocalHost.:18080", "", "", "", 200},
             Case{"a name under localhost", "GET", list, "app.localhost", "", "", "", 200},
             Case{"IPv6 loopback", "GET", list, "[::1]:18080", "", "", "", 200},
             Case{"the built-in host", "GET", list, "Prixolo.test:18080", "", "", "", 200},
             Case{"no Host (HTTP/1.0)", "GET", list, "", "", "", "", 200},
             Case{"a rebound name", "GET", list, "rebind.attacker.example:18080", "", "", "", 403},
             Case{"loopback as a prefix", "GET", list, "127.0.0.1.attacker.example", "", "", "",
                  403},
             Case{"localhost as a prefix", "GET", list, "localhost.attacker.example", "", "", "",
                  403},
             Case{"localhost as a suffix", "GET", list, "evillocalhost", "", "", "", 403},
             Case{"a LAN address", "GET", list, "192.168.1.20:18080", "", "", "", 403},
             Case{"the built-in name on another host", "GET", list, "prixolo.test.attacker.example",
                  "", "", "", 403},
             Case{"a cross-site page", "GET", list, here, "http://evil.example", "", "", 403},
             Case{"a page on this machine", "GET", list, here, "http://127.0.0.1:18080", "", "",
                  403},
             Case{"a sandboxed page", "GET", list, here, "null", "", "", 403},
             Case{"the paired extension", "GET", list, here, kExtension, "", "", 200},
             Case{"another extension", "GET", list, here,
                  "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba", "", "", 403},
             Case{"a cross-site claim", "POST", shown, here, "http://evil.example", "text/plain",
                  claim, 403},
             Case{"a rebound claim", "POST", shown, "rebind.attacker.example", "", "text/plain",
                  claim, 403},
             Case{"a claim as text", "POST", shown, here, "", "text/plain", claim, 415},
             Case{"a claim as a form", "POST", shown, here, "", "application/x-www-form-urlencoded",
                  claim, 415},
             Case{"a claim without a type", "POST", shown, here, "", "", claim, 415},
             Case{"a watch as text", "PUT", list, here, "", "text/plain;charset=utf-8", watch, 415},
             Case{"a type that starts like JSON", "PUT", list, here, "", "application/jsonp", watch,
                  415},
             Case{"a watch from a rebound page", "PUT", list, "rebind.attacker.example:18080", "",
                  "application/json", watch, 403},
         }) {
        // Built by hand because Call fills in a good Host and type, the very things under test
        // here.
        HttpRequest request{c.method, c.target, c.body, "", "127.0.0.1"};
        request.host = c.host;
        request.origin = c.origin;
        request.contentType = c.contentType;
        const Reply reply = api_.Handle(request);
        EXPECT_EQ(reply.status, c.status) << c.what;
        if (reply.status != 200) {
            EXPECT_TRUE(Body(reply).contains("error")) << c.what;
        }
    }
    // Checked before the accepted requests below, which do change the store. The one watch counted
    // next is the one made at the start.
    EXPECT_EQ(store_.ReadAlerts(0, 1).at(0).shownBy, std::nullopt) << "nothing was claimed";
    EXPECT_EQ(store_.CountWatches(), 1);

    // The same bodies sent as JSON are taken, the type in any case and with parameters.
    HttpRequest put{"PUT", list, watch, "", "127.0.0.1"};
    put.host = here;
    put.contentType = "Application/JSON; charset=UTF-8";
    EXPECT_EQ(api_.Handle(put).status, 201);
    // The alert is still free and its claim succeeds, so the earlier refusals were not caused by
    // the body.
    EXPECT_EQ(Body(Call("POST", shown, claim)), (json{{"claimed", json::array({alert})}}));
}

class ApiTokenTest : public ApiRoutesTest {
  protected:
    // The access has a token but is not tied to any file; the requests still come from a loopback
    // address, which does not excuse them from sending it.
    ApiTokenTest() : ApiRoutesTest(60, ApiAccess("s3cret-token-0123456789")) {}
};

TEST_F(ApiTokenTest, EveryEndpointNeedsTheToken) {
    // No header, a wrong token, and the right token without its scheme: all three are refused
    // alike.
    for (const char* authorization :
         {"", "Bearer wrong-token-0123456789", "s3cret-token-0123456789"}) {
        const Reply reply = Call("PUT", "/api/v1/watches", WatchBody(kJdLink), authorization);
        EXPECT_EQ(reply.status, 401) << authorization;
        EXPECT_TRUE(Body(reply).contains("error"));
        // An unknown path also answers 401 and not 404, so the token is checked before the route
        // is looked up.
        EXPECT_EQ(Call("GET", "/api/v1/nothing", "", authorization).status, 401);
    }
    EXPECT_EQ(store_.CountItems(), 0);
    // The same PUT passes with the full header, which shows that the body was not what had been
    // refused.
    EXPECT_EQ(
        Call("PUT", "/api/v1/watches", WatchBody(kJdLink), "Bearer s3cret-token-0123456789").status,
        201);
}

TEST_F(ApiTokenTest, WithTheTokenAnyHostIsTakenButNoWebPage) {
    struct Case {
        std::string host, origin;
        int status;
    };
    // With a token, names and addresses other than loopback are accepted as Host. The last case
    // sends the right token too and is refused for its Origin alone.
    for (const Case& c : {Case{"prices.example.org:18080", "", 200}, Case{"0.0.0.0:18080", "", 200},
                          Case{"prices.example.org", "http://evil.example", 403}}) {
        // The caller's address is a LAN one here, unlike in Call, since a service with a token may
        // be reached from other machines.
        HttpRequest request{"GET", "/api/v1/watches", "", "Bearer s3cret-token-0123456789",
                            "192.168.1.20"};
        request.host = c.host;
        request.origin = c.origin;
        EXPECT_EQ(api_.Handle(request).status, c.status) << c.host << " " << c.origin;
    }
}

}  // namespace
}  // namespace prixolo::service
