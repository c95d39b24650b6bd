#include <gtest/gtest.h>

#include <vector>

#include "MoKuaiPas.h"
#include "QtPrinters.h"

namespace {

struct SliceCase {
    const char* name;
    QString source;
    QString startMark;
    QString endMark;
    QString expected;
};

TEST(TextBetween, CutsBetweenMarkersByPosition) {
    const QString longTail(1200, QLatin1Char('x'));
    const std::vector<SliceCase> cases = {
        {"text between the markers", "xxSTARTabcEND", "START", "END", "abc"},
        {"end marker before the start marker is skipped", "ENDxSTARTabcEND", "START", "END", "abc"},
        {"only the first start marker counts", "STARTaENDSTARTbEND", "START", "END", "a"},
        {"search is case-sensitive", "xxstartabcEND", "START", "END", "artabc"},
        {"empty content runs on to a later end marker", "aSTARTENDxEND", "START", "END", "ENDx"},
        {"empty content without a later end marker", "STARTEND", "START", "END", "END"},
        {"missing start marker starts at its length", "http://host/abc&z", "id=", "&",
         "tp://host/abc"},
        {"missing end marker takes 999 code units", "START" + longTail, "START", "END",
         longTail.left(999)},
        {"missing end marker stops where the source ends", "STARTabc", "START", "END", "abc"},
        {"start marker at the very end", "abcSTART", "START", "END", ""},
        {"missing start marker longer than the source", "ab", "START", "END", ""},
        {"missing start marker, content is the last units", "abcde", "id=", "&", "cde"},
        {"empty source", "", "START", "END", ""},
        {"lengths count UTF-16 code units", QStringLiteral("id=\U0001F600x&rest"), "id=", "&",
         QStringLiteral("\U0001F600x")},
        {"Chinese markers and content", QStringLiteral("标题:价格历史。"), QStringLiteral("标题:"),
         QStringLiteral("。"), QStringLiteral("价格历史")},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextBetween(c.source, c.startMark, c.endMark), c.expected);
    }
}

}  // namespace
