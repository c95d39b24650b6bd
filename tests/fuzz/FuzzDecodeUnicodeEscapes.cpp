// DecodeUnicodeEscapes on any title. It never raises, gives at most one character per piece (the
// title is cut at every escape and every line break), and gives the same when the result is also
// the input.

#include <cstddef>
#include <cstdint>

#include "lookup/DecodeUnicodeEscapes.h"
#include "tests/fuzz/FuzzSupport.h"

namespace prixolo {
namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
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

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
