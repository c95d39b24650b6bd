// DecodeUnicodeEscapes on any title. It never raises, gives at most one character per piece (the
// title is cut at every escape and every line break), and gives the same when the result is also
// the input.

#include <cstddef>
#include <cstdint>

#include "DecodeUnicodeEscapes.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString title = Text(data, size);
    QString decoded = QStringLiteral("stale");
    DecodeUnicodeEscapes(title, decoded);
    const qsizetype pieces = title.count(QLatin1String("\\u")) + title.count(QLatin1Char('\r')) +
                             title.count(QLatin1Char('\n')) + 1;
    Require(decoded.size() <= pieces, "more characters than pieces");

    QString inPlace = title;
    DecodeUnicodeEscapes(inPlace, inPlace);
    Require(inPlace == decoded, "decoding in place differs");
    return 0;
}
