#include <gtest/gtest.h>

#include "service/http/ApiTarget.h"

namespace prixolo::service {
namespace {

TEST(ApiTarget, PercentDecodesOrRefuses) {
    struct Case {
        const char* text;
        bool plusIsSpace;
        std::optional<std::string> decoded;
    };
    for (const Case& c : {
             Case{"suning:0000000000%2F10012345", false, "suning:0000000000/10012345"},
             Case{"suning:0000000000/10012345", false, "suning:0000000000/10012345"},
             Case{"jd%3a100012345678", false, "jd:100012345678"},
             Case{"a+b", false, "a+b"},
             Case{"a+b%2B", true, "a b+"},
             Case{"%E4%BA%AC", false, "\xE4\xBA\xAC"},
             Case{"%", false, std::nullopt},
             Case{"%2", false, std::nullopt},
             Case{"%G0", false, std::nullopt},
             Case{"a%00b", false, std::nullopt},
         }) {
        EXPECT_EQ(PercentDecoded(c.text, c.plusIsSpace), c.decoded) << c.text;
    }
}

TEST(ApiTarget, ReadsThePathAndTheDecodedParameters) {
    const std::optional<ApiTarget> target = ParseApiTarget(
        "/api/v1/watches?link=https%3A%2F%2Fitem.jd.com%2F1.html%3Fa%3Db%26c&&flag&after=5#x");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, "/api/v1/watches");
    EXPECT_EQ(target->Parameter("link"), "https://item.jd.com/1.html?a=b&c");
    EXPECT_EQ(target->Parameter("flag"), "");
    EXPECT_EQ(target->Parameter("after"), "5");
    EXPECT_EQ(target->Parameter("limit"), std::nullopt);

    EXPECT_EQ(ParseApiTarget("/api/v1/alerts")->parameters.size(), 0u);
    EXPECT_FALSE(ParseApiTarget("/api/v1/alerts?after=%zz"));
}

}  // namespace
}  // namespace prixolo::service
