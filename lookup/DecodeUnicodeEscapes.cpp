#include "DecodeUnicodeEscapes.h"

#include <cstdint>

#include "LineList.h"

namespace {

// Drops every code unit at or below U+0020 from both ends (control characters too, unlike
// QString::trimmed).
QString Trim(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

// The piece as a 32-bit hexadecimal number, or 0 when it is anything else.
std::uint32_t HexValueOrZero(const QString& piece) {
    if (piece.isEmpty()) return 0;
    std::uint32_t value = 0;
    for (const QChar c : piece) {
        const char16_t u = c.unicode();
        std::uint32_t digit = 0;
        if (u >= u'0' && u <= u'9') {
            digit = u - u'0';
        } else if (u >= u'a' && u <= u'f') {
            digit = u - u'a' + 10;
        } else if (u >= u'A' && u <= u'F') {
            digit = u - u'A' + 10;
        } else {
            return 0;
        }
        if (value > 0x0FFFFFFFu) return 0;
        value = (value << 4) | digit;
    }
    return value;
}

}  // namespace

void DecodeUnicodeEscapes(const QString& Text, QString& Result) {
    QString pieces = Trim(Text);  // read before Result is emptied: both may be one string
    Result.clear();
    pieces.replace(QLatin1String("\\u"), QLatin1String("\r\n"));

    LineList lines;
    lines.SetText(pieces);
    // The leading escape leaves an empty line before the first piece, and adjacent escapes leave
    // empty lines between pieces; these two passes drop them.
    lines.SetText(lines.Text().remove(QLatin1String("\n\r")));
    lines.SetText(Trim(lines.Text()));

    QString decoded;
    for (int i = 0; i < lines.Count(); ++i) {
        decoded += QChar(static_cast<char16_t>(HexValueOrZero(lines[i]) & 0xFFFFu));
    }
    Result = decoded;
}
