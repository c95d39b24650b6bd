#include <gtest/gtest.h>

#include <vector>

#include "lookup/DecodeUnicodeEscapes.h"
#include "tests/support/QtPrinters.h"

namespace prixolo {
namespace {

struct DecodeCase {
    QString text;
    QString decoded;
};

QString Units(std::initializer_list<char16_t> units) {
    QString text;
    for (const char16_t unit : units) text += QChar(unit);
    return text;
}

TEST(DecodeUnicodeEscapes, ReadsEveryPieceAsOneHexNumber) {
    const std::vector<DecodeCase> cases = {
        {QStringLiteral("\\u5c0f\\u7c73"), QStringLiteral("小米")},
        {QStringLiteral("\\u0041"), QStringLiteral("A")},
        {QStringLiteral("\\u41"), QStringLiteral("A")},
        {QStringLiteral("\\u00000041"), QStringLiteral("A")},
        {QStringLiteral("\\uD83D\\uDE00"), QStringLiteral("😀")},
        {QStringLiteral("  \\u5c0f\\u7c73 \r\n"), QStringLiteral("小米")},
        // Plain characters join the escape's piece.
        {QStringLiteral("\\u5c0fmi"), Units({0x0000})},
        {QStringLiteral("\\u5c0fab"), Units({0x0FAB})},
        {QStringLiteral("\\u5c0f \\u7c73"), Units({0x0000, 0x7C73})},
        // Blanks right after the first escape are trimmed with the text's leading blanks.
        {QStringLiteral("\\u 5c0f"), Units({0x5C0F})},
        {QStringLiteral("\\u 5c0f\\u 7c73"), Units({0x5C0F, 0x0000})},
        {QStringLiteral("\\U5c0f"), Units({0x0000})},
        {QStringLiteral("x\\u0041"), Units({0x0000, 0x0041})},
        // Escapes with nothing behind them add nothing.
        {QStringLiteral("\\u5c0f\\u"), Units({0x5C0F})},
        {QStringLiteral("\\u5c0f\\u\\u7c73"), Units({0x5C0F, 0x7C73})},
        {QStringLiteral("\\u"), QString()},
        // No escape at all: one piece.
        {QStringLiteral("abc"), Units({0x0ABC})},
        {QStringLiteral("hello"), Units({0x0000})},
        // Signs, and values of 32 bits or more, spoil the piece; up to 32 bits keep the low 16.
        {QStringLiteral("\\u-41"), Units({0x0000})},
        {QStringLiteral("\\uFFFFFFFF"), Units({0xFFFF})},
        {QStringLiteral("\\u100000041"), Units({0x0000})},
        // A line break inside the text splits a piece too.
        {QStringLiteral("\\u41\r\n42"), Units({0x0041, 0x0042})},
        {QString(), QString()},
        {QStringLiteral(" \t\r\n "), QString()},
    };
    for (const DecodeCase& c : cases) {
        QString result = QStringLiteral("stale");
        DecodeUnicodeEscapes(c.text, result);
        EXPECT_EQ(result, c.decoded) << c.text.toStdString();
    }
}

TEST(DecodeUnicodeEscapes, ResultMayBeTheTextItself) {
    QString title = QStringLiteral("\\u5c0f\\u7c73");
    DecodeUnicodeEscapes(title, title);
    EXPECT_EQ(title, QStringLiteral("小米"));
}

}  // namespace
}  // namespace prixolo
