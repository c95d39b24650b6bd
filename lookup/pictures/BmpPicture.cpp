#include "lookup/pictures/BmpPicture.h"

#include <string>

#include <QtEndian>

namespace prixolo {
namespace {

// Header fields, little-endian. A field beyond the end reads as zero.
quint32 Field(const QByteArray& bytes, qsizetype offset, int size) {
    if (offset + size > bytes.size()) return 0;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return size == 2 ? qFromLittleEndian<quint16>(data) : qFromLittleEndian<quint32>(data);
}

constexpr quint32 kCoreHeaderSize = 12;  // the old OS/2 header, without a compression field
constexpr quint32 kRgb = 0;
constexpr quint32 kBitFields = 3;
constexpr quint32 kAlphaBitFields = 6;

}  // namespace

void BmpPicture::CheckComplete(const QByteArray& bytes, const QSize& size) const {
    const qint64 pixelsAt = Field(bytes, 10, 4);
    const quint32 headerSize = Field(bytes, 14, 4);
    const bool core = headerSize == kCoreHeaderSize;
    const qint64 bitsPerPixel = Field(bytes, core ? 24 : 28, 2);
    const quint32 compression = core ? kRgb : Field(bytes, 30, 4);

    qint64 pixelBytes = 0;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        // Rows are padded to whole 32-bit words. The size was checked, so nothing overflows.
        const qint64 rowBytes = (size.width() * bitsPerPixel + 31) / 32 * 4;
        pixelBytes = rowBytes * size.height();
    } else {
        // Run-length data: only the size the header states, when it states one, can be checked.
        pixelBytes = Field(bytes, 34, 4);
    }
    if (pixelsAt + pixelBytes > bytes.size()) {
        throw PictureError("bitmap is cut short: " + std::to_string(bytes.size()) + " of " +
                           std::to_string(pixelsAt + pixelBytes) + " bytes");
    }
}

}  // namespace prixolo
