#include "lookup/pictures/QtCodecPicture.h"

#include <algorithm>
#include <string>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "lookup/pictures/PictureFile.h"
#include "lookup/pictures/PictureLimits.h"

namespace prixolo {
namespace {

// Qt's own ceiling on what one image may allocate, set to the picture limit so that whatever
// passes the check below can also be shown by the picture box.
void SetQtAllocationLimit() {
    static const bool done = [] {
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
        return true;
    }();
    (void)done;
}

qint64 BytesPerPixel(QImage::Format format) {
    if (format == QImage::Format_Invalid) return 4;
    return std::max(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

}  // namespace

void QtCodecPicture::LoadFromBytes(const QByteArray& bytes) {
    SetQtAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format_);
    // Only this format's codec may read the bytes: their signature named it.
    reader.setAutoDetectImageFormat(false);

    const std::string what = format_.toUpper().toStdString();
    const QSize size = reader.size();
    if (!size.isValid()) {
        throw PictureError("cannot read the " + what +
                           " header: " + reader.errorString().toStdString());
    }
    CheckPictureSize(size.width(), size.height(), BytesPerPixel(reader.imageFormat()));
    CheckComplete(bytes, size);

    QImage image;
    if (!reader.read(&image)) {
        throw PictureError("cannot read the " + what +
                           " picture: " + reader.errorString().toStdString());
    }
    image_ = std::move(image);
}

void QtCodecPicture::CheckComplete(const QByteArray&, const QSize&) const {}

void QtCodecPicture::SaveToFile(const QString& path) const {
    if (image_.isNull()) throw PictureError("no picture loaded");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format_);
    if (!writer.write(image_)) {
        throw PictureError("cannot encode the picture as " + format_.toUpper().toStdString() +
                           ": " + writer.errorString().toStdString());
    }
    buffer.close();
    WritePictureFile(path, encoded);
}

}  // namespace prixolo
