// StrToInt on any text: a value or ConvertError with the text in its message. A plain decimal
// number within the signed 32-bit range reads as itself.

#include <cstddef>
#include <cstdint>

#include "lookup/IntegerReading.h"
#include "tests/fuzz/FuzzSupport.h"

namespace prixolo {
namespace {

// Spaces, an optional sign and decimal digits only.
bool IsPlainDecimal(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
    }
    return true;
}

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = Text(data, size);
    bool fits = false;
    const int plain = text.trimmed().toInt(&fits);
    try {
        const int value = StrToInt(text);
        if (IsPlainDecimal(text)) Require(fits && value == plain, "a decimal number misread");
    } catch (const ConvertError& error) {
        // The message travels as a C string, so a NUL in the text ends it there. (The display
        // never passes one: a line list stops reading at U+0000.)
        const QString expected = QStringLiteral("'%1' is not a valid integer value").arg(text);
        Require(error.Message() == expected.left(expected.indexOf(QChar(u'\0'))),
                "conversion error without the text");
        Require(!(IsPlainDecimal(text) && fits), "a decimal number in range refused");
    }
    return 0;
}

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
