#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "service/core/Url.h"

namespace prixolo::service {
namespace {

// Host, port, whether the port was written, whether there was user info, and the rest.
using UrlParts = std::optional<std::tuple<std::string, int, bool, bool, std::string>>;

struct UrlCase {
    std::string url;
    UrlParts parts;
};

UrlParts Read(const std::string& url) {
    const std::optional<WebUrl> parts = ParseWebUrl(url);
    if (!parts) return std::nullopt;
    return std::make_tuple(parts->host, parts->port, parts->portWritten, parts->userInfo,
                           parts->rest);
}

// More addresses than a thread keeps readings of, read over and over in changing orders: each
// reading is the address's own, whatever was read before it.
TEST(ParseWebUrlTest, ReadsEachAddressAsItStandsHoweverOftenAndInWhateverOrder) {
    const std::vector<UrlCase> cases = {
        {"http://item.jd.com/1.html", {{"item.jd.com", 80, false, false, "/1.html"}}},
        {"https://Item.JD.com/2.html?x=1", {{"item.jd.com", 443, false, false, "/2.html?x=1"}}},
        {"http://item.jd.com:8080/3.html", {{"item.jd.com", 8080, true, false, "/3.html"}}},
        {"http://user@item.jd.com/4.html", {{"item.jd.com", 80, false, true, "/4.html"}}},
        {"http://user:pw@item.jd.com/", {{"item.jd.com", 80, false, true, "/"}}},
        {"HTTPS://WWW.AMAZON.CN/dp/B00ABC1234",
         {{"www.amazon.cn", 443, false, false, "/dp/B00ABC1234"}}},
        {"http://product.dangdang.com#x", {{"product.dangdang.com", 80, false, false, "#x"}}},
        {"http://127.0.0.1:9/", {{"127.0.0.1", 9, true, false, "/"}}},
        {"http://[::1]:8080/a", {{"[::1]", 8080, true, false, "/a"}}},
        {"http://item.jd.com:99999/", std::nullopt},
        {"http://item.jd.com\\@evil.example/", std::nullopt},
        {"ftp://item.jd.com/", std::nullopt},
        {"http:///1.html", std::nullopt},
        {"item.jd.com/1.html", std::nullopt},
    };
    for (int round = 0; round < 4; ++round) {
        for (std::size_t n = 0; n < cases.size(); ++n) {
            // Forwards, backwards, every other one first.
            const std::size_t at = round == 1   ? cases.size() - 1 - n
                                   : round == 2 ? (2 * n) % cases.size() + (2 * n >= cases.size())
                                                : n;
            SCOPED_TRACE(cases[at].url + " in round " + std::to_string(round));
            EXPECT_EQ(Read(cases[at].url), cases[at].parts);
        }
    }
}

}  // namespace
}  // namespace prixolo::service
