// One picture class, named by FUZZ_PICTURE at build time, loading any bytes and saving what it
// loaded. PictureError is the expected way to refuse; a JPEG is saved byte for byte.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "pictures/BmpPicture.h"
#include "pictures/GifPicture.h"
#include "pictures/JpegPicture.h"
#include "pictures/PngPicture.h"

using FuzzedPicture = FUZZ_PICTURE;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
