// LineList's text in and out, and its comma text, on any text. Lines never hold a line break or
// U+0000, so the text read back splits into the same lines; comma items are never empty.

#include <cstddef>
#include <cstdint>

#include "lookup/LineList.h"
#include "tests/fuzz/FuzzSupport.h"

namespace prixolo {
namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = Text(data, size);

    LineList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
        Require(!lines[i].contains(QLatin1Char('\r')) && !lines[i].contains(QLatin1Char('\n')) &&
                    !lines[i].contains(QChar(u'\0')),
                "a line holds a line break or U+0000");
    }
    LineList again;
    again.SetText(lines.Text());
    Require(again.Text() == lines.Text() && again.Count() == lines.Count(),
            "the text read back splits differently");

    LineList items;
    items.SetCommaText(text);
    for (int i = 0; i < items.Count(); ++i) Require(!items[i].isEmpty(), "an empty comma item");
    return 0;
}

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
