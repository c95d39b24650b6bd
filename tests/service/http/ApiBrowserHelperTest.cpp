// The browser helper's side of /api/v1/: pairing, who may call once paired, observations and
// the shops table, against a real SqliteStore in a scratch folder, without the HTTP front.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service/collect/ShopRules.h"
#include "service/http/ApiRoutes.h"
#include "service/store/SqliteStore.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/support/FakeShop.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

using nlohmann::json;

constexpr EpochSeconds kNoon = SecondsSinceEpoch(1'765'800'000);  // 2025-12-15 12:00:00 UTC
// Two extension origins of the same form that differ only in their id. The first one gets paired
// in these tests; the second stands for an extension that holds no token of its own.
const std::string kHelper = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
const std::string kOtherExtension = "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba";
// The id parameter becomes the second half of the key, so this link is stored as
// taobao:562283240178.
const std::string kTaobaoLink = "https://item.taobao.com/item.htm?id=562283240178";
const std::string kTaobaoKey = "taobao:562283240178";

// The price goes in as raw JSON, so callers bring their own quotes: "\"149.00\"" gives a string,
// "149" a number and "null" no price at all.
std::string Observed(const std::string& price, const std::string& link = kTaobaoLink) {
    return R"({"link":")" + link + R"(","title":"亚克力键盘保护罩","price":)" + price +
           R"(,"in_stock":true,"picture":"https://img.alicdn.com/a.jpg"})";
}

class ApiBrowserHelperTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared, not in the order of this list. The store,
    // clock and metrics must therefore stay declared before answers_ and api_, which are
    // constructed from them, and scratch_ before store_, whose file lies in that folder.
    ApiBrowserHelperTest()
        : store_(scratch_.File("prices.sqlite"), CompiledHostSettings()),
          clock_(EpochMillis(kNoon)),
          answers_(store_, clock_, metrics_, CompiledShopHosts(), AnswerSettings(), [] {}),
          api_(store_, store_, answers_, clock_, CompiledShopHosts(), ApiAccess()),
          rules_(std::make_shared<const ShopRules>(ShopRules::Load(testing::ShippedRulesPath()))) {
        // Called in the body because by then rules_ is filled. The callback hands out the shared
        // pointer, so a caller shares ownership of the rules while it uses them.
        api_.ServeBrowserHelper(store_, store_, [this] { return rules_; });
    }

    // From `origin` (none: the program), with the token when given.
    Reply Call(std::string_view method, std::string_view target, std::string_view body = "",
               std::string_view origin = "", const std::string& token = "") {
        // An empty token sends no Authorization header text at all, which differs from "Bearer "
        // with nothing behind it.
        const std::string authorization = token.empty() ? "" : "Bearer " + token;
        HttpRequest request{method, target, body, authorization, "127.0.0.1"};
        request.host = "127.0.0.1:18080";
        request.origin = origin;
        // Only a request with a body names a type, so the GET calls carry none.
        if (!body.empty()) request.contentType = "application/json";
        return api_.Handle(request);
    }
    // Asks without an origin, as the program does. EXPECT does not stop the helper, so on a
    // failure the parse below runs on the error reply.
    std::string NewCode() {
        const Reply reply = Call("POST", "/api/v1/pairing-codes", "{}");
        EXPECT_EQ(reply.status, 201) << reply.body;
        return json::parse(reply.body)["code"];
    }
    Reply Pair(const std::string& code, const std::string& origin = kHelper) {
        return Call("POST", "/api/v1/pair", R"({"code":")" + code + "\"}", origin);
    }
    // Goes through the whole handshake, a fresh code and then a pairing from kHelper, so the token
    // returned is bound to that origin.
    std::string PairedToken() {
        const Reply reply = Pair(NewCode());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body)["token"];
    }
    // The origin is fixed to the helper's, which leaves the token and the body as the only things
    // a test varies.
    Reply Observe(const std::string& body, const std::string& token) {
        return Call("POST", "/api/v1/observations", body, kHelper, token);
    }

    ScratchDir scratch_;
    SqliteStore store_;
    ManualClock clock_;
    Metrics metrics_;
    LookupAnswers answers_;
    ApiRoutes api_;
    std::shared_ptr<const ShopRules> rules_;
};

TEST_F(ApiBrowserHelperTest, ACodeFromTheProgramPairsTheHelperOnce) {
    const std::string code = NewCode();
    EXPECT_EQ(code.size(), 8u);
    // Neither refused attempt uses up the code: the helper pairs with the very same one right
    // after.
    EXPECT_EQ(Pair(code, "https://item.taobao.com").status, 403) << "a web page cannot pair";
    EXPECT_EQ(Pair(code, "").status, 403) << "only an extension pairs";
    const Reply paired = Pair(code);
    ASSERT_EQ(paired.status, 200) << paired.body;
    const std::string token = json::parse(paired.body)["token"];
    EXPECT_EQ(token.size(), 64u);
    // Once spent, the code is refused to the extension that used it as well as to another one.
    EXPECT_EQ(Pair(code).status, 403) << "a code pairs once";
    EXPECT_EQ(Pair(code, kOtherExtension).status, 403);

    // The calls after this one each spoil one part of the good request: a wrong token, no token,
    // then the right token from another extension and from a web page. Origin and token must fit
    // together.
    EXPECT_EQ(Call("GET", "/api/v1/watches", "", kHelper, token).status, 200);
    EXPECT_EQ(Call("GET", "/api/v1/watches", "", kHelper, "wrong").status, 403);
    EXPECT_EQ(Call("GET", "/api/v1/watches", "", kHelper).status, 403);
    EXPECT_EQ(Call("GET", "/api/v1/watches", "", kOtherExtension, token).status, 403)
        << "the token belongs to the helper's origin";
    EXPECT_EQ(Call("GET", "/api/v1/watches", "", "https://evil.example", token).status, 403);
}

TEST_F(ApiBrowserHelperTest, ABrowsersRequestWithoutOriginIsTakenOnlyFromTheHelperItNames) {
    const std::string token = PairedToken();
    // What a browser sends with an extension's GET, or a page's picture or form: no Origin.
    const auto get = [this](std::string_view helper, const std::string& withToken) {
        // Call always leaves fetchSite and helperOrigin unset, so this test builds its own
        // request.
        const std::string authorization = withToken.empty() ? "" : "Bearer " + withToken;
        HttpRequest request{"GET", "/api/v1/watches", "", authorization, "127.0.0.1"};
        request.host = "127.0.0.1:18080";
        // This marks the request as a browser's although it has no Origin. Without the mark it
        // would look like the program's own call, which needs no token, as the last check shows.
        request.fetchSite = "none";
        // Stands in for the missing Origin. It is no proof by itself: the paired origin with a
        // wrong token is refused, and so is the right token with another origin or none.
        request.helperOrigin = helper;
        return api_.Handle(request).status;
    };
    EXPECT_EQ(get("", ""), 403) << "a page's request without Origin";
    EXPECT_EQ(get("", token), 403);
    EXPECT_EQ(get("https://item.taobao.com", token), 403);
    EXPECT_EQ(get(kOtherExtension, token), 403);
    EXPECT_EQ(get(kHelper, "wrong"), 403);
    EXPECT_EQ(get(kHelper, token), 200);
    EXPECT_EQ(Call("GET", "/api/v1/watches").status, 200) << "the program sends no Sec-Fetch-Site";
}

TEST_F(ApiBrowserHelperTest, OnlyTheProgramGetsCodesAndWrongGuessesDropThem) {
    // The pairing codes are for the program, so the helper's own origin is turned away just like a
    // web page's.
    EXPECT_EQ(Call("POST", "/api/v1/pairing-codes", "{}", kHelper).status, 403);
    EXPECT_EQ(Call("POST", "/api/v1/pairing-codes", "{}", "https://evil.example").status, 403);

    const std::string code = NewCode();
    for (int guess = 0; guess < kMostWrongPairingCodes; ++guess) {
        // Picks the second value if the real code happens to be 00000000, so each guess is
        // certainly wrong. The guesses come from another extension, yet they cost the helper its
        // code.
        EXPECT_EQ(Pair(code == "00000000" ? "00000001" : "00000000", kOtherExtension).status, 403);
    }
    EXPECT_EQ(Pair(code).status, 403) << "the guesses dropped the outstanding code";
    // The wrong guesses drop a code but do not block pairing: a fresh code works at once.
    EXPECT_EQ(Pair(NewCode()).status, 200);

    // A body of the wrong shape gets 400, unlike the 403 for a well-formed but wrong code.
    EXPECT_EQ(Call("POST", "/api/v1/pair", R"({"code":1})", kHelper).status, 400);
    EXPECT_EQ(Call("POST", "/api/v1/pair", "{}", kHelper).status, 400);
}

TEST_F(ApiBrowserHelperTest, AnUnpairedHelperReadsTheShopsButPostsNothing) {
    // The shops table is open to an extension that has no token yet; the posts below are not.
    const Reply shops = Call("GET", "/api/v1/shops", "", kHelper);
    ASSERT_EQ(shops.status, 200) << shops.body;
    EXPECT_EQ(Observe(Observed("\"149.00\""), "").status, 403);
    EXPECT_EQ(Observe(Observed("\"149.00\""), "not-the-token").status, 403);
    // An empty result shows that the refused posts did not even start tracking the item.
    EXPECT_FALSE(store_.ReadStatus(*ItemKeyFromText(kTaobaoKey)));
}

TEST_F(ApiBrowserHelperTest, AnObservationIsRecordedAsALookAndAnswersTheItem) {
    const std::string token = PairedToken();
    // The target of 140.00 is set before any price is seen, so that the later fall from 149.00 to
    // 139.00 crosses it and raises an alert.
    ASSERT_EQ(Call("PUT", "/api/v1/watches",
                   R"({"link":")" + kTaobaoLink + R"(","target_price":"140.00"})")
                  .status,
              201);
    const Reply first = Observe(Observed("\"149.00 - 159.00\""), token);
    ASSERT_EQ(first.status, 200) << first.body;
    const json item = json::parse(first.body);
    EXPECT_EQ(item["key"], kTaobaoKey);
    EXPECT_EQ(item["price"], "149.00") << "a range is its lowest price";
    EXPECT_EQ(item["title"], "亚克力键盘保护罩");
    EXPECT_EQ(item["seen_in_browser"], "2025-12-15T12:00:00Z");
    EXPECT_EQ(item["points"].size(), 1u);

    // Three looks follow one another: 149.00 at 12:00:00, 149.00 again at 12:00:30 and 139.00 at
    // 12:01:00. The middle one repeats the price, so two points are kept. The last one brings a
    // currency sign, which is dropped on reading.
    clock_.Advance(std::chrono::seconds(30));
    ASSERT_EQ(Observe(Observed("\"149.00\""), token).status, 200);
    clock_.Advance(std::chrono::seconds(30));
    const json fallen = json::parse(Observe(Observed("\"¥139.00\""), token).body);
    EXPECT_EQ(fallen["points"].size(), 2u) << "an unchanged price adds no point";
    EXPECT_EQ(fallen["price"], "139.00");

    // Exactly one alert: the two looks at 149.00 stay above the target and raise nothing.
    const json alerts = json::parse(Call("GET", "/api/v1/alerts").body)["alerts"];
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["kind"], "below_target");

    const json watches = json::parse(Call("GET", "/api/v1/watches").body)["watches"];
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0]["price"], "139.00") << "the list shows the observation at once";
    // The time moves with the latest observation, 60 seconds after the first.
    EXPECT_EQ(watches[0]["seen_in_browser"], "2025-12-15T12:01:00Z");
}

TEST_F(ApiBrowserHelperTest, ObservationsThatDoNotFitAreRefusedAndStoreNothing) {
    const std::string token = PairedToken();
    // Each body is meant to break one rule, and its name goes into the trace, so a failure says
    // which rule let it through. The titles, pictures and fields are spelled out by hand where
    // Observed has no parameter for them.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"not JSON", "{\"link\":"},
        {"an array", "[]"},
        {"a link of no known shop", Observed("\"149.00\"", "https://example.com/item.htm?id=1")},
        {"a shop page that is no item", Observed("\"149.00\"", "https://www.taobao.com/")},
        {"a price of zero", Observed("\"0.00\"")},
        {"a negative price", Observed("\"-5\"")},
        {"a price past any real one", Observed("\"1000000001\"")},
        {"a price that is a word", Observed("\"面议\"")},
        {"a price as a number", Observed("149")},
        {"no price while in stock", Observed("null")},
        {"an empty title",
         R"({"link":")" + kTaobaoLink + R"(","title":" ","price":"1","in_stock":true})"},
        {"a title with a control character",
         R"({"link":")" + kTaobaoLink + R"(","title":"a\u0007b","price":"1","in_stock":true})"},
        {"a title past 300 characters", R"({"link":")" + kTaobaoLink + R"(","title":")" +
                                            std::string(301, 'x') +
                                            R"(","price":"1","in_stock":true})"},
        {"a picture that is no web address",
         R"({"link":")" + kTaobaoLink +
             R"(","title":"t","price":"1","in_stock":true,"picture":"javascript:void 0"})"},
        {"no in_stock", R"({"link":")" + kTaobaoLink + R"(","title":"t","price":"1"})"},
        {"an unknown field", R"({"link":")" + kTaobaoLink +
                                 R"(","title":"t","price":"1","in_stock":true,"seller":"x"})"},
    };
    // One token serves all cases, so a refusal is about the body and not about the caller.
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.what);
        const Reply reply = Observe(refused.body, token);
        EXPECT_EQ(reply.status, 400) << reply.body;
        EXPECT_TRUE(json::parse(reply.body)["error"].is_string());
    }
    // One check after the loop covers every case, as a single stored item would remain in the
    // list.
    EXPECT_TRUE(store_.List().empty());
}

TEST_F(ApiBrowserHelperTest, OneItemIsTakenSoOftenAMinute) {
    const std::string token = PairedToken();
    // Uses up the item's whole allowance without moving the clock, so that the next post falls in
    // the same window.
    for (int i = 0; i < kMostObservationsPerItem; ++i) {
        ASSERT_EQ(Observe(Observed("\"149.00\""), token).status, 200) << i;
    }
    EXPECT_EQ(Observe(Observed("\"1.00\""), token).status, 429);
    EXPECT_EQ(
        Observe(Observed("\"149.00\"", "https://item.jd.com/100012345678.html"), token).status, 200)
        << "another item is counted apart";
    // Moving on by the full window makes room again; the item is not shut out for longer than
    // that.
    clock_.Advance(std::chrono::seconds(kObservationWindow));
    EXPECT_EQ(Observe(Observed("\"139.00\""), token).status, 200);
    // The store counts in fen, a hundredth of a yuan, so 139.00 reads back as 13900.
    EXPECT_EQ(store_.ReadRecord(*ItemKeyFromText(kTaobaoKey))->currentPriceFen, 13900)
        << "the refused one was not recorded";
}

TEST_F(ApiBrowserHelperTest, TheShopsTableGivesEveryShopsHostsAndItsPageRules) {
    const json shops = json::parse(Call("GET", "/api/v1/shops").body)["shops"];
    ASSERT_EQ(shops.size(), 5u);
    // Indexed by key so that the checks do not depend on the order of the shops. Using at() below
    // makes a missing shop throw rather than yield an empty entry.
    std::map<std::string, json> byKey;
    for (const json& shop : shops) byKey[shop["key"]] = shop;
    const json& taobao = byKey.at("taobao");
    EXPECT_EQ(taobao["name"], "淘宝");
    EXPECT_EQ(taobao["item_path"], "id_parameter");
    EXPECT_EQ(taobao["collected"], false);
    EXPECT_EQ(taobao["hosts"][1], json({{"host", "tmall.com"}, {"sub_domains", true}}));
    // The suffix is sent as a regular expression, not as plain text, hence the escaped dot and the
    // end anchor.
    EXPECT_EQ(taobao["title_suffix"], "-(淘宝网|tmall\\.com天猫)$");
    EXPECT_FALSE(taobao["price"].empty());

    const json& jd = byKey.at("jd");
    EXPECT_EQ(jd["collected"], true);
    // The whole array is compared, so an additional host or a change to sub_domains fails here.
    EXPECT_EQ(jd["hosts"], json::parse(R"([{"host":"item.jd.com","sub_domains":false}])"));
    for (const json& source : jd["price"]) {
        EXPECT_FALSE(source.contains("json")) << "a price API's rules stay the collector's";
    }
    EXPECT_EQ(byKey.at("suning")["item_path"], "shop_code_digits_page");
    EXPECT_EQ(byKey.at("amazon")["item_path"], "asin_page");
    EXPECT_EQ(byKey.at("amazon")["out_of_stock"][0], "目前无货");
}

}  // namespace
}  // namespace prixolo::service
