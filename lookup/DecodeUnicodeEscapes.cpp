#include "lookup/DecodeUnicodeEscapes.h"

#include <cstdint>
#include <optional>

#include "lookup/IntegerReading.h"
#include "lookup/LineList.h"

namespace prixolo {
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
    decoded.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) {
        // A piece that is no hexadecimal number counts as 0.
        const std::uint32_t code = ReadHexNumber(lines[i]).value_or(0);
        decoded += QChar(static_cast<char16_t>(code & 0xFFFFu));
    }
    Result = decoded;
}

}  // namespace prixolo
