/*
 * Runs an HTTP server on a loopback port that plays several web shops for the service tests.
 * PointRulesHere rewrites rule URLs so the shop's host becomes the first path segment, and
 * Impl::Answer uses that segment and the item id to pick a canned page, price, redirect or
 * failure. Each request is recorded before it is routed, so a test can afterwards compare the log
 * with IsExpectedShopRequest. The test's thread and the server's threads share one Impl: a mutex
 * guards the log, the adjustable price and the overrides, while an atomic flag ends slow responses
 * at destruction.
 */
#include "tests/service/support/FakeShop.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "tests/service/support/ShopFixtures.h"
#include "tests/service/support/TinyJpeg.h"

namespace prixolo::service::testing {
namespace {

namespace fx = fixtures;
using namespace std::chrono_literals;

// 50 << 20 is 52,428,800 bytes.
constexpr std::size_t kHugeBytes = 50u << 20;
// Upper limit for the stalling endpoints, so a client that never gives up still cannot hold a
// server thread longer than this.
constexpr auto kLongestStall = 10s;

#ifdef _WIN32
// Code page 936 is GBK.
std::string ToGbk(const std::string& utf8) {
    // The path object serves only as a UTF-8 to UTF-16 converter; no file is touched.
    const std::wstring wide = std::filesystem::u8path(utf8).wstring();
    // WideCharToMultiByte reports failure for a zero length, so empty text must return here or it
    // would end in the exception below.
    if (wide.empty()) return {};
    // With no output buffer the call only returns the number of bytes needed. WC_NO_BEST_FIT_CHARS
    // stops it from quietly swapping in look-alike characters, so that a character GBK lacks sets
    // the lost flag in the second call.
    const int size =
        WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    BOOL lost = FALSE;
    WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), size, nullptr, &lost);
    if (size == 0 || lost) throw std::runtime_error("not encodable in GBK");
    return out;
}
#else
std::string ToGbk(const std::string& utf8) {
    // iconv_open takes the target encoding first and the source second.
    const iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK encoder");
    // GBK needs at most two bytes per character and ASCII stays at one, so twice the input always
    // has room and iconv cannot stop for lack of space.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    // The descriptor is closed before the result is checked, so the throw does not leak it.
    const std::size_t converted = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not encodable in GBK");
    // outLeft is the unused tail. One three-byte Chinese character plus "A" is 4 bytes of input
    // and gets a 24-byte buffer; 3 bytes are written, 21 are left, and the string shrinks to 3.
    out.resize(out.size() - outLeft);
    return out;
}
#endif

// Rebuilds the query from httplib's parsed parameters, so values are already percent-decoded and
// names come out sorted: "?b=2&a=1" gives "a=1&b=2". Override keys and the recorded queries both
// use this form, not the raw one.
std::string QueryText(const httplib::Request& request) {
    std::string query;
    for (const auto& [name, value] : request.params) {
        if (!query.empty()) query += '&';
        query += name + "=" + value;
    }
    return query;
}

// The whole text has to match, not a part of it. The match keeps iterators into the text, so the
// string passed in must outlive every use of the match.
bool Matches(const std::string& text, const std::regex& pattern, std::smatch& match) {
    return std::regex_match(text, match, pattern);
}

}  // namespace

struct FakeShop::Impl {
    httplib::Server server;
    std::thread thread;
    // Written before the listening thread starts and only read afterwards, so it needs no lock.
    int port = 0;
    // Polled by the streaming and stalling handlers, which would otherwise keep the destructor
    // waiting.
    std::atomic<bool> stopping{false};
    // Guards requests, jdPriceFen and served. It is not recursive, so a method that holds it must
    // not call another one that locks.
    mutable std::mutex mutex;
    std::vector<RecordedRequest> requests;
    // In fen, a hundredth of a yuan: 499900 is 4999.00 yuan. Only the price answer for kJd reads
    // it; an empty value means no price.
    std::optional<std::int64_t> jdPriceFen = 499900;
    // "path?query" (the query as QueryText gives it): body, Content-Type
    std::map<std::string, std::pair<std::string, std::string>> served;

    // Returns true if a page set through Serve has answered the request. The key has no "?" when
    // the query is empty, so "/a.html" and "/a.html?x=1" are separate entries.
    bool ServeOverride(const httplib::Request& request, httplib::Response& response) {
        const std::string query = QueryText(request);
        const std::string target = query.empty() ? request.path : request.path + "?" + query;
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = served.find(target);
        if (found == served.end()) return false;
        response.status = 200;
        // The body is copied while the lock is held, because Serve may replace the entry from the
        // test's thread at any time.
        response.set_content(found->second.first, found->second.second.c_str());
        return true;
    }

    // Has no trailing slash; callers append a path that starts with one.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }

    void Html(httplib::Response& response, const std::string& body,
              const char* type = "text/html; charset=utf-8") {
        response.status = 200;
        response.set_content(body, type);
    }

    void Redirect(httplib::Response& response, const std::string& location) {
        response.status = 302;
        response.set_header("Location", location);
    }

    // Answers the shop hosts that the rewritten rules put first in the path.
    void Answer(const httplib::Request& request, httplib::Response& response) {
        namespace items = fake_items;
        // The patterns are static, so they are compiled once, and C++ makes that first
        // initialisation safe between server threads. "/item.jd.com/123.html" matches with "123"
        // as group 1.
        static const std::regex jdPage(R"(/item\.jd\.com/(\d+)\.html)");
        static const std::regex dangdangPage(R"(/product\.dangdang\.com/(\d+)\.html)");
        static const std::regex amazonPage(R"(/www\.amazon\.cn/dp/(\w+))");
        static const std::regex suningPage(R"(/product\.suning\.com/(\d+)/(\d+)\.html)");
        static const std::regex suningPrice(
            R"(/pas\.suning\.com/nspcsale_0_(\d{18})_\d{18}_(\d+)_[\w.]+\.html)");
        const std::string& path = request.path;
        std::smatch match;
        // No shop path is this long; std::regex recurses once per character.
        if (path.size() > 300) return NotFound(response);
        // Overrides come before all built-in answers, so a test can replace any of them, the
        // /test/ endpoints included.
        if (ServeOverride(request, response)) return;

        if (Matches(path, jdPage, match)) return JdPage(match[1], response);
        if (path == "/p.3.cn/prices/mgets")
            return JdPrice(request.get_param_value("skuIds"), response);
        // rfind with position 0 is a prefix test, so any path under this host gets the login page.
        if (path.rfind("/passport.jd.com/", 0) == 0) return Html(response, fx::JdLoginPage());
        if (Matches(path, dangdangPage, match)) {
            const std::string id = match[1];
            if (id != items::kDangdang && id != items::kDangdangSoldOut) return NotFound(response);
            // The bytes are GBK but the header says gb2312, which is a subset of it. Characters
            // outside gb2312 decode properly only if the client reads that label as GBK.
            return Html(response, ToGbk(fx::DangdangPage(id, id == items::kDangdangSoldOut)),
                        "text/html; charset=gb2312");
        }
        if (Matches(path, amazonPage, match)) {
            const std::string id = match[1];
            if (id == items::kAmazon) return Html(response, fx::AmazonPage(true));
            if (id == items::kAmazonUnavailable) return Html(response, fx::AmazonPage(false));
            if (id == items::kAmazonSplitPrice)
                return Html(response, fx::AmazonPage(true, /*splitPriceOnly=*/true));
            if (id == items::kAmazonCaptcha) return Html(response, fx::AmazonCaptchaPage());
            return NotFound(response);
        }
        if (Matches(path, suningPage, match)) {
            if (match[1] != items::kSuningShop || match[2] != items::kSuning)
                return NotFound(response);
            return Html(response, fx::SuningPage());
        }
        if (Matches(path, suningPrice, match)) {
            // The pattern demands 18 digits in group 1 and nine zeros go in front of kSuning, so
            // only a nine-digit item id can match here.
            if (match[1] != std::string("000000000") + items::kSuning) return NotFound(response);
            return Html(response, fx::SuningPriceAnswer(), "text/javascript; charset=utf-8");
        }
        if (path == "/item.taobao.com/item.htm") {
            std::string id = request.get_param_value("id");
            // Only digits survive, since the value goes into the Location header: "12a3" becomes
            // "123". A missing id leaves the redirect ending in "id%3D".
            id.erase(
                std::remove_if(id.begin(), id.end(), [](char c) { return c < '0' || c > '9'; }),
                id.end());
            // The nested URL is percent-encoded to stay a single parameter. Once httplib has
            // decoded it, the log shows it in plain form, which is what IsExpectedShopRequest
            // looks for.
            return Redirect(response, Base() +
                                          "/login.taobao.com/member/login.jhtml?redirectURL="
                                          "https%3A%2F%2Fitem.taobao.com%2Fitem.htm%3Fid%3D" +
                                          id);
        }
        if (path == "/login.taobao.com/member/login.jhtml")
            return Html(response, fx::TaobaoLoginPage());
        // The length test keeps size() - 4 from wrapping below zero, which would make compare
        // throw.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0) {
            response.status = 200;
            response.set_content(TinyJpeg(), "image/jpeg");
            return;
        }
        if (path.rfind("/test/", 0) == 0) return TestEndpoint(path, response);
        NotFound(response);
    }

    // Shared by JdPage and JdPrice, so that a catalogue item has both a page and a price.
    static bool InCatalogue(const std::string& sku) {
        return sku.size() == 12 && sku.rfind(fake_items::kJdCataloguePrefix, 0) == 0;
    }

    void NotFound(httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>404 Not Found</body></html>", "text/html");
    }

    // The sku selects the scenario. For many items the page is only half of it, and JdPrice
    // decides the other half, so a new sku usually needs a look at both methods.
    void JdPage(const std::string& sku, httplib::Response& response) {
        namespace items = fake_items;
        const std::string base = Base();
        // Both items get the same page; they differ in JdPrice, where the off-shelf one has no
        // price.
        if (sku == items::kJd || sku == items::kJdOffShelf)
            return Html(response,
                        fx::JdPage(base, sku, "华为 HUAWEI Mate 60 Pro 12GB+512GB 雅川青"));
        // JdPrice answers 500 for this item, which leaves the page as the only source of a price.
        if (sku == items::kJdOnlyPage) {
            // The price is on the page twice: JSON-LD must win over OpenGraph.
            return Html(
                response,
                fx::JdPage(
                    base, sku, "小米 Redmi K70 16GB+512GB",
                    R"(<script type="application/ld+json">{"@type":"Product","offers":{"price":"1999.00"}}</script>
<meta property="product:price:amount" content="1.00">)"));
        }
        if (InCatalogue(sku)) return Html(response, fx::JdPage(base, sku, "目录商品 " + sku));
        if (sku == items::kJd2016)
            return Html(response, ToGbk(fx::JdPage2016(sku)), "text/html; charset=gbk");
        if (sku == items::kJdTitleTagOnly) return Html(response, fx::JdTitleTagOnlyPage());
        // Same page, different price failures: JdPrice gives 404 for kJdPriceApiGone, while
        // kJdNoPrice falls through to its "skuids input error" text.
        if (sku == items::kJdNoPrice || sku == items::kJdPriceApiGone)
            return Html(response, fx::JdPage(base, sku, "小米 米家台灯 1S"));
        if (sku == items::kJdOddCharset)
            return Html(response, fx::JdPage(base, sku, "小米 米家台灯 1S"),
                        "text/html; charset=x-mac-chinesesimp");
        if (sku == items::kJdMentionsCaptcha) {
            // JD's risk check script ships on product pages with the captcha page's words in it.
            return Html(response,
                        fx::JdPage(base, sku, "小米 米家台灯 1S",
                                   "<script>var riskTip = '验证一下，购物无忧';</script>"));
        }
        // The target is on this server too and is answered by the passport.jd.com branch of
        // Answer.
        if (sku == items::kJdLoginRedirect)
            return Redirect(response, base + "/passport.jd.com/new/login.aspx?ReturnUrl=x");
        if (sku == items::kJdJsonLdOnly) return Html(response, fx::JsonLdOnlyPage());
        if (sku == items::kJdJsonLdGraph) return Html(response, fx::JsonLdGraphPage());
        if (sku == items::kJdOpenGraphOnly) return Html(response, fx::OpenGraphOnlyPage());
        if (sku == items::kJdMicrodataOnly) return Html(response, fx::MicrodataOnlyPage());
        if (sku == items::kJdHuge) return Huge(response);
        if (sku == items::kJdEndless) return Endless(response);
        if (sku == items::kJdMalformed) return Html(response, fx::MalformedPage());
        if (sku == items::kJdWrongCharset) return Html(response, fx::Utf16Page());
        if (sku == items::kJdPriceAbc) return Html(response, fx::PricePage("abc"));
        if (sku == items::kJdPriceNegative) return Html(response, fx::PricePage("-1"));
        // 1e309 is above the largest double, about 1.8e308, so it overflows when parsed as one.
        if (sku == items::kJdPriceHuge) return Html(response, fx::PricePage("1e309"));
        if (sku == items::kJdBusy) {
            response.status = 503;
            return;
        }
        if (sku == items::kJdRateLimited) {
            response.status = 429;
            return;
        }
        NotFound(response);
    }

    void JdPrice(const std::string& skuIds, httplib::Response& response) {
        namespace items = fake_items;
        // The ids arrive as "J_123", which gives "123"; anything without the prefix leaves sku
        // empty.
        const std::string sku = skuIds.rfind("J_", 0) == 0 ? skuIds.substr(2) : "";
        if (sku == items::kJdOnlyPage) {
            response.status = 500;
            return;
        }
        if (sku == items::kJdPriceApiGone) return NotFound(response);
        if (sku == items::kJd) {
            // SetJdPrice may change the price from the test's thread while this answer is being
            // built.
            std::lock_guard<std::mutex> lock(mutex);
            return Html(response, fx::JdPriceAnswer(sku, jdPriceFen),
                        "application/json;charset=utf-8");
        }
        if (InCatalogue(sku))
            return Html(response, fx::JdPriceAnswer(sku, 499900), "application/json;charset=utf-8");
        // 109900 fen is 1099.00 yuan.
        if (sku == items::kJd2016 || sku == items::kJdTitleTagOnly || sku == items::kJdOddCharset ||
            sku == items::kJdMentionsCaptcha)
            return Html(response, fx::JdPriceAnswer(sku, 109900), "application/json;charset=utf-8");
        if (sku == items::kJdOffShelf)
            return Html(response, fx::JdPriceAnswer(sku, std::nullopt),
                        "application/json;charset=utf-8");
        // What the real service says to anything it does not know.
        Html(response, "skuids input error\n", "text/plain");
    }

    // Announces the full length up front and produces the body piece by piece, so the 50 MiB are
    // never held in memory. A client can therefore refuse by Content-Length before reading
    // anything.
    void Huge(httplib::Response& response) {
        response.status = 200;
        response.set_content_provider(
            kHugeBytes, "text/html",
            [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string block(64 * 1024, 'x');
                // Returning false makes httplib drop the connection in the middle of the body.
                if (stopping) return false;
                // Takes the smallest of what is asked for, one block and what remains. At full
                // blocks of 65,536 bytes the body takes exactly 800 calls.
                const std::size_t size = std::min({length, block.size(), kHugeBytes - offset});
                return sink.write(block.data(), size);
            });
    }

    // Chunked, so no length is announced, and done() is never called: the client has to enforce
    // its own size limit. It ends when the client disconnects or the shop stops.
    void Endless(httplib::Response& response) {
        response.status = 200;
        response.set_chunked_content_provider(
            "text/html", [this](std::size_t, httplib::DataSink& sink) {
                static const std::string block = "<div>" + std::string(16 * 1024, 'y') + "</div>";
                if (stopping) return false;
                // Limits the stream to about one 16 KB block per millisecond, so it does not take
                // a whole processor core.
                std::this_thread::sleep_for(1ms);
                return sink.write(block.data(), block.size());
            });
    }

    // A byte now and then for ten seconds: never silent for long, never done soon.
    void Trickle(httplib::Response& response) {
        response.status = 200;
        // The deadline is fixed once per request and captured by value, because the provider runs
        // after this function has returned.
        const auto until = std::chrono::steady_clock::now() + kLongestStall;
        response.set_chunked_content_provider(
            "text/html", [this, until](std::size_t, httplib::DataSink& sink) {
                // done() sends the final chunk, so the client sees a complete response here,
                // unlike the cut-off in Endless.
                if (stopping || std::chrono::steady_clock::now() >= until) {
                    sink.done();
                    return true;
                }
                // One byte every 50 ms makes roughly 200 bytes in the ten seconds.
                std::this_thread::sleep_for(50ms);
                return sink.write("<", 1);
            });
    }

    // Endpoints for the fetcher's own tests.
    void TestEndpoint(const std::string& path, httplib::Response& response) {
        // The .invalid domain is reserved and never resolves, so a client that wrongly follows
        // this redirect reaches no real host.
        if (path == "/test/redirect-foreign")
            return Redirect(response, "http://foreign.invalid/page.html");
        if (path == "/test/redirect-userinfo")
            return Redirect(response, "http://foreign.invalid\\@127.0.0.1:" + std::to_string(port) +
                                          "/test/landing");
        if (path == "/test/redirect-ftp") return Redirect(response, "ftp://127.0.0.1/page.html");
        if (path == "/test/redirect-local") return Redirect(response, "/test/landing");
        if (path == "/test/redirect-loop") return Redirect(response, "/test/redirect-loop");
        if (path == "/test/landing") return Html(response, "landed");
        if (path == "/test/bytes-1000") return Html(response, std::string(1000, 'z'), "text/plain");
        if (path == "/test/trickle") return Trickle(response);
        if (path == "/test/silent") {
            // Says nothing until the client gives up or the test ends.
            const auto until = std::chrono::steady_clock::now() + kLongestStall;
            // Sleeps in 10 ms steps rather than once, so the destructor's flag is noticed quickly.
            while (!stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
            return Html(response, "too late");
        }
        NotFound(response);
    }
};

// Handlers are registered first, then the port is bound, and only then does the thread start
// listening. The closing wait makes sure the server is running when the constructor returns;
// otherwise a quick destructor could call stop() too early and then wait forever in join. The
// lambdas refer to the heap-allocated Impl, which has to outlive the thread.
FakeShop::FakeShop() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    // An idle kept-alive connection is dropped after one second, which limits how long it can
    // delay shutdown.
    impl.server.set_keep_alive_timeout(1);
    // Runs ahead of routing, so requests that end in a 404 or use another method are logged too. A
    // client that has its response can rely on the request being in the log. Unhandled passes the
    // request on to the normal handlers.
    impl.server.set_pre_routing_handler(
        [&impl](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(impl.mutex);
            impl.requests.push_back({request.method, request.path, QueryText(request),
                                     request.get_header_value("User-Agent"),
                                     request.get_header_value("Cookie"),
                                     std::chrono::steady_clock::now()});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    impl.server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Answer(request, response);
    });
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists, so there is nothing to join.
    if (impl.port <= 0) throw std::runtime_error("the fake shop cannot listen on 127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    while (!impl.server.is_running()) std::this_thread::sleep_for(1ms);
}

// The flag must be set first: stop() does not interrupt a handler that is still streaming or
// sleeping, and join would wait for it. Joining before Impl is destroyed keeps the handlers'
// references valid.
FakeShop::~FakeShop() {
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeShop::Port() const { return impl_->port; }

// The path starts with the shop's host, as in "/item.jd.com/123.html", or with "/test/".
std::string FakeShop::Url(const std::string& path) const { return impl_->Base() + path; }

// Takes effect from the next price answer for kJd; nullopt makes it look like an item without a
// price.
void FakeShop::SetJdPrice(std::optional<std::int64_t> priceFen) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->jdPriceFen = priceFen;
}

// The target must be in the form ServeOverride builds: the path, then "?" and the decoded
// parameters sorted by name. Serving the same target again replaces the earlier page.
void FakeShop::Serve(const std::string& target, std::string body, std::string contentType) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->served[target] = {std::move(body), std::move(contentType)};
}

// Returns a copy made under the lock, so requests arriving later do not change it.
std::vector<RecordedRequest> FakeShop::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

void FakeShop::ClearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
}

std::string FakeShop::PointRulesHere(const std::string& rulesText, bool enableEveryShop) const {
    // The host must be followed directly by a slash, so a URL with a port or without a path stays
    // as it is. That also means text that was already rewritten is not rewritten again.
    static const std::regex url(R"(https?://([A-Za-z0-9.-]+)/)");
    static const std::regex gap(R"(min_gap_ms\s*=\s*\d+)");
    // The bracket part also matches line breaks, so a list spread over several lines is replaced
    // whole.
    static const std::regex domains(R"(redirect_domains\s*=\s*\[[^\]]*\])");
    std::string text = std::regex_replace(rulesText, url, impl_->Base() + "/$1/");
    // Shrinks the configured gaps to 1 ms, so tests do not sit through them.
    text = std::regex_replace(text, gap, "min_gap_ms = 1");
    text = std::regex_replace(text, domains, R"(redirect_domains = ["127.0.0.1"])");
    if (enableEveryShop)
        text = std::regex_replace(text, std::regex(R"(enabled\s*=\s*false)"), "enabled = true");
    return text;
}

std::string FakeShop::ShippedRulesTextPointedHere(bool enableEveryShop) const {
    // Binary mode keeps line endings as they are in the file on Windows.
    std::ifstream file(ShippedRulesPath(), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + ShippedRulesPath());
    std::ostringstream text;
    text << file.rdbuf();
    return PointRulesHere(text.str(), enableEveryShop);
}

ShopRules FakeShop::ShippedRulesPointedHere(bool enableEveryShop) const {
    return ShopRules::Parse(ShippedRulesTextPointedHere(enableEveryShop), "shops.toml (fake shop)");
}

// The macro has to be supplied by the build.
std::string ShippedRulesPath() { return PRIXOLO_SHIPPED_RULES; }

// Accepts only the shop URLs listed here, in the decoded form the log keeps. Images, /test/
// endpoints and unknown parameters are all rejected.
bool IsExpectedShopRequest(const RecordedRequest& request) {
    static const std::regex expected(
        R"(/item\.jd\.com/\d{1,20}\.html\?|/p\.3\.cn/prices/mgets\?skuIds=J_\d{1,20})"
        R"(|/product\.dangdang\.com/\d{1,20}\.html\?|/www\.amazon\.cn/dp/[A-Za-z0-9]{10}\?)"
        R"(|/product\.suning\.com/\d{1,20}/\d{1,20}\.html\?)"
        R"(|/pas\.suning\.com/nspcsale_0_\d{18}_\d{18}_\d{1,20}_[0-9A-Z_.]+\.html\?callback=pcData)"
        R"(|/item\.taobao\.com/item\.htm\?id=\d{1,20})"
        R"(|/passport\.jd\.com/new/login\.aspx\?ReturnUrl=x)"
        R"(|/login\.taobao\.com/member/login\.jhtml\?redirectURL=https://item\.taobao\.com/item\.htm\?id=\d{1,20})");
    // The "?" is added even when the query is empty, unlike in ServeOverride. That is why the page
    // patterns end in "\?": "/item.jd.com/123.html?" matches, but the same page with any parameter
    // does not.
    const std::string target = request.path + "?" + request.query;
    // std::regex recurses once per character: nothing this long is expected anyway.
    return request.method == "GET" && target.size() < 400 && std::regex_match(target, expected);
}

}  // namespace prixolo::service::testing
