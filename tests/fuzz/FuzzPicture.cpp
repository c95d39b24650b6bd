// One picture class, named by FUZZ_PICTURE at build time, loading any bytes and saving what it
// loaded. PictureError is the expected way to refuse; a JPEG is saved byte for byte.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <QDir>
#include <QFile>

#include "lookup/pictures/BmpPicture.h"
#include "lookup/pictures/GifPicture.h"
#include "lookup/pictures/JpegPicture.h"
#include "lookup/pictures/PngPicture.h"
#include "tests/fuzz/FuzzSupport.h"

namespace prixolo {
namespace {

using FuzzedPicture = FUZZ_PICTURE;

int FuzzInitialize() {
    SilenceQtMessages();
    return 0;
}

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FuzzedPicture picture;
    try {
        picture.LoadFromBytes(bytes);
    } catch (const PictureError&) {
        return 0;
    }
    const QString path = QDir(RunDirectory().path()).filePath(QStringLiteral("saved"));
    try {
        picture.SaveToFile(path);
    } catch (const PictureError&) {
        return 0;
    }
    if constexpr (std::is_same_v<FuzzedPicture, JpegPicture>) {
        QFile saved(path);
        Require(saved.open(QIODevice::ReadOnly) && saved.readAll() == bytes,
                "a JPEG not saved byte for byte");
    }
    return 0;
}

}  // namespace
}  // namespace prixolo

extern "C" int LLVMFuzzerInitialize(int*, char***) { return prixolo::FuzzInitialize(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return prixolo::FuzzOneInput(data, size);
}
