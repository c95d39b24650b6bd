#include "lookup/pictures/PictureKinds.h"

#include "lookup/pictures/BmpPicture.h"
#include "lookup/pictures/GifPicture.h"
#include "lookup/pictures/JpegPicture.h"
#include "lookup/pictures/PngPicture.h"

namespace prixolo {
namespace {

template <typename T>
std::unique_ptr<Picture> Make() {
    return std::make_unique<T>();
}

// Not a bug: the file names keep exactly this mixed letter case, the names the saved pictures
// have always had beside the program.
const PictureKind kKinds[] = {
    {"FFD8", "pic.jpg", Make<JpegPicture>},
    {"8950", "pic.PNG", Make<PngPicture>},
    {"424D", "pic.BMP", Make<BmpPicture>},
    {"4749", "pic.GIF", Make<GifPicture>},
};

}  // namespace

QString PictureSignature(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.left(2).toHex().toUpper());
}

const PictureKind* FindPictureKind(const QString& signature) {
    for (const PictureKind& kind : kKinds) {
        if (signature == QLatin1String(kind.signature)) return &kind;
    }
    return nullptr;
}

}  // namespace prixolo
