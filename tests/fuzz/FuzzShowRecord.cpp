// The record display on any record text, with no HTTP client: the picture stage must then do
// nothing at all. A conversion error is the one exception a record may raise; afterwards the
// display's working objects are released whichever way it ended.

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFileInfo>

#include "lookup/IntegerReading.h"
#include "lookup/PriceLookup.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/FakeDisplay.h"

namespace prixolo {
namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const QString pictureDir = RunDirectory().path();
    MainWindowState state;
    FakeDisplay display;
    PriceLookup lookup(state, display, HostSettings(), pictureDir);
    try {
        lookup.ShowRecord({Text(data, size)});
    } catch (const ConvertError&) {
    }
    Require(!state.http, "the lookup's client left behind");
    Require(display.loadedPictures.isEmpty(), "a picture shown without a client");
    Require(!QFileInfo::exists(QDir(pictureDir).filePath(QStringLiteral("pic.x"))),
            "the picture stage ran without a client");
    return 0;
}

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
