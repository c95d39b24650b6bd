// Code page 936 as the lookup decodes a price record. Linux decodes through Qt's ICU converter
// and Windows through the system's code page; both must give these same characters, which are
// ICU's, broken bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/platform/GbkText.h"

namespace prixolo {
namespace {

TEST(GbkText, DecodesAsIcuDoesOnEverySystem) {
    ASSERT_TRUE(GbkDecodingAvailable());
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"ASCII", "abc", u"abc"},
        {"two-byte characters", "\xd6\xd0\xce\xc4", u"\u4e2d\u6587"},
        {"ideographic space", "\xa1\xa1", u"\u3000"},
        {"GBK extension beyond GB2312", "\x81\x40", u"\u4e02"},
        {"euro sign, one byte", "\x80", u"\u20ac"},
        {"0xFF, one byte", "\xff", u"\uf8f5"},
        {"user-defined area", "\xaa\xa1", u"\ue000"},
        {"unassigned pair in a symbol row", "\xa2\xa0", u"\ue585"},
        {"last pair", "\xfe\xfe", u"\ue4c5"},
        {"NUL kept", std::string("\xd6\xd0\0x", 4), std::u16string(u"\u4e2d\0x", 3)},
        {"lead byte at the end dropped", "a\x81", u"a"},
        {"lead byte alone", "\x81", u""},
        {"lead byte before a space", "\x81\x20z", u"\ufffd z"},
        {"lead byte before DEL", "\x81\x7f", u"\ufffd\x7f"},
        {"four-byte GB18030 form is not GBK", "\x81\x30\x81\x30", u"\ufffd0\ufffd0"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text =
            DecodeGbk(QByteArray(c.bytes.data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(text.toStdU16String(), c.text);
    }
}

}  // namespace
}  // namespace prixolo
