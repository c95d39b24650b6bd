#include "service/admin/VisibleText.h"

#include <gtest/gtest.h>

namespace prixolo::service {
namespace {

TEST(VisibleText, ShowsControlsAndBrokenBytesAndKeepsTheRest) {
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {"华为 Mate 60 Pro 12GB+512GB", "华为 Mate 60 Pro 12GB+512GB"},
        {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},                                     // C1 control: CSI
        {"\xc2\xa0\xe2\x82\xac", "\xc2\xa0\xe2\x82\xac"},  // no-break space, euro sign
        {"\xff\xfe", "\\xff\\xfe"},                        // not UTF-8
        {"\xe4\xbb", "\\xe4\\xbb"},                        // a character cut short
        {"\xc0\xae", "\\xc0\\xae"},                        // an overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},               // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

TEST(VisibleText, ShortFormCutsAtACharacterStart) {
    EXPECT_EQ(ShortVisibleText("short"), "short");
    EXPECT_EQ(ShortVisibleText(std::string(200, 'x')), std::string(80, 'x') + "...");
    // 79 ASCII bytes, then a three-byte character across the 80-byte mark: left out whole.
    EXPECT_EQ(ShortVisibleText(std::string(79, 'x') + "价格"), std::string(79, 'x') + "...");
    EXPECT_EQ(ShortVisibleText(std::string(100, '\x1b'), 2), "\\x1b\\x1b...");
}

}  // namespace
}  // namespace prixolo::service
