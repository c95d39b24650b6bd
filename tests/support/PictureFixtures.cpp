/*
 * Builds sample pictures in memory with Qt's image writer and giflib, so no picture files are
 * needed. The oversized variants take a small valid picture and overwrite just its size fields, or
 * have TinyGif write a GIF by hand with the claimed sizes. PutGifFrame and StartSampleGif carry
 * the steps shared by the two giflib samples. Failures while encoding throw, so a test does not go
 * on with a half-made picture.
 */
#include "tests/support/PictureFixtures.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gif_lib.h>

namespace prixolo {
namespace {

// The buffer writes straight into bytes, so the array is complete once the writer succeeds. A
// format without a Qt plugin ends in the exception.
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        throw std::runtime_error("cannot make a sample " + std::string(format) + ": " +
                                 writer.errorString().toStdString());
    }
    return bytes;
}

// Overwrites size bytes that must already exist, highest first: 20000 in four bytes becomes 00 00
// 4E 20.
void PutBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
    }
}

// Lowest byte first, as BMP and GIF store numbers: 16000 in four bytes becomes 80 3E 00 00.
void PutLittleEndian(QByteArray& bytes, qsizetype at, quint32 value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The CRC that PNG chunks use, worked out bit by bit without a table.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit was set.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Write callback for giflib. UserData is the array given to EGifOpen, which must therefore outlive
// the encoder; returning size reports a full write.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
    return size;
}

void Require(int result, const char* step) {
    if (result == GIF_ERROR)
        throw std::runtime_error(std::string("cannot make a sample GIF: ") + step);
}

// Writes the control block first, because it applies to the image that follows. The delay counts
// hundredths of a second, and a null ownColours leaves the frame on the global map.
void PutGifFrame(GifFileType* gif, int frame, int delay, bool interlace,
                 const ColorMapObject* ownColours = nullptr) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 5;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    Require(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, controlBytes), "control block");
    // giflib's encoder drops its copy of the previous frame's own colours without freeing it.
    if (!ownColours && gif->Image.ColorMap) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    Require(EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, interlace, ownColours), "frame");
    std::vector<int> rows;
    if (interlace) {
        // The GIF interlace passes as first row and step. With five rows they give the order 0, 4,
        // 2, 1, 3, and giflib expects the lines in that order.
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
            for (int row = first; row < kHeight; row += step) rows.push_back(row);
        }
    } else {
        for (int row = 0; row < kHeight; ++row) rows.push_back(row);
    }
    for (const int row : rows) {
        GifPixelType line[kWidth];
        // The remainder keeps each index within the four colours, and the frame number shifts the
        // pattern so that frames differ: x 3, row 2, frame 1 gives 2.
        for (int x = 0; x < kWidth; ++x) line[x] = static_cast<GifPixelType>((x + row + frame) % 4);
        Require(EGifPutLine(gif, line, kWidth), "row");
    }
}

// A GIF89a encoder writing into `bytes`, its 6x5 screen over four colours already put.
GifFileType* StartSampleGif(QByteArray& bytes) {
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToBytes, &error);
    if (!gif) throw std::runtime_error("cannot start a sample GIF");
    // Must precede the screen descriptor, since the version is part of the signature written with
    // it.
    EGifSetGifVersion(gif, true);
    GifColorType colors[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    const int screen = EGifPutScreenDesc(gif, 6, 5, 2, 0, map);  // copies the map
    GifFreeMapObject(map);
    // Checked only after the map is freed, so a failure does not leak it.
    Require(screen, "screen");
    return gif;
}

}  // namespace

// Red depends on x alone and green on y alone, which makes each pixel unique. At the far corner
// the values are 216, 240 and 32, so no channel leaves 0 to 255.
QImage SampleImage() {
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 36, y * 60, 200 - x * y * 7));
    }
    return image;
}

QByteArray SamplePng() { return Encode(SampleImage(), "png"); }
QByteArray SampleBmp() { return Encode(SampleImage(), "bmp"); }
QByteArray SampleJpeg() { return Encode(SampleImage(), "jpeg"); }

QByteArray SampleGif() {
    QByteArray bytes;
    GifFileType* gif = StartSampleGif(bytes);
    Require(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "application block");
    Require(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "application block");
    // Sub-block number 1, then a little-endian repeat count where zero means endless.
    const GifByteType loopForever[] = {1, 0, 0};
    Require(EGifPutExtensionBlock(gif, 3, loopForever), "application block");
    Require(EGifPutExtensionTrailer(gif), "application block");
    PutGifFrame(gif, 0, 10, false);
    PutGifFrame(gif, 1, 20, true);
    Require(EGifPutComment(gif, "made for the picture tests"), "comment");
    int error = 0;
    // Closing writes the trailer and releases the encoder, so bytes is a complete GIF only after
    // this.
    Require(EGifCloseFile(gif, &error), "close");
    return bytes;
}

QByteArray GifWithFrameColours() {
    QByteArray bytes;
    GifFileType* gif = StartSampleGif(bytes);
    GifColorType warm[] = {{255, 255, 0}, {255, 128, 0}, {128, 0, 0}, {255, 255, 255}};
    GifColorType cold[] = {{0, 255, 255}, {0, 0, 128}, {128, 128, 255}, {64, 64, 64}};
    using ColourMap = std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>;
    // giflib copies the map into the frame, so these stay owned here and are freed on return.
    const ColourMap warmMap(GifMakeMapObject(4, warm), GifFreeMapObject);
    const ColourMap coldMap(GifMakeMapObject(4, cold), GifFreeMapObject);
    PutGifFrame(gif, 0, 10, false, warmMap.get());
    PutGifFrame(gif, 1, 10, false, coldMap.get());
    PutGifFrame(gif, 2, 10, false);
    int error = 0;
    Require(EGifCloseFile(gif, &error), "close");
    return bytes;
}

// Sizes go into two-byte fields, so they must lie between 0 and 65535. The pixel data stays the
// same whatever they claim.
QByteArray TinyGif(int screenWidth, int screenHeight, int frameWidth, int frameHeight,
                   bool colorMap) {
    QByteArray bytes("GIF89a");
    bytes.append(4, '\0');
    PutLittleEndian(bytes, 6, static_cast<quint32>(screenWidth), 2);
    PutLittleEndian(bytes, 8, static_cast<quint32>(screenHeight), 2);
    // Flags: a global map of two colours, or none; background 0; no aspect ratio.
    bytes.append(colorMap ? '\x80' : '\x00').append('\0').append('\0');
    if (colorMap) bytes.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    // The frame starts at 19 with a colour map and at 13 without, so its size fields are found
    // relative to this.
    const qsizetype frame = bytes.size();
    // The explicit length is needed because the literal contains zero bytes.
    bytes.append("\x2C\0\0\0\0\0\0\0\0\0", 10);
    PutLittleEndian(bytes, frame + 5, static_cast<quint32>(frameWidth), 2);
    PutLittleEndian(bytes, frame + 7, static_cast<quint32>(frameHeight), 2);
    // Minimum code size 2; codes clear, 0, end (3 bits each); block end; trailer.
    bytes.append("\x02\x02\x44\x01\x00\x3B", 6);
    return bytes;
}

QByteArray Truncated(const QByteArray& bytes, qsizetype size) { return bytes.left(size); }

// Matches baseline frames only; a progressive JPEG uses another marker and ends in the exception.
qsizetype JpegFrameOffset(const QByteArray& bytes) {
    const qsizetype offset = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (offset < 0) throw std::runtime_error("sample JPEG has no baseline frame header");
    return offset;
}

QByteArray PngBomb() {
    QByteArray bytes = SamplePng();
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC over type and data at 29.
    PutBigEndian(bytes, 16, 20000, 4);
    PutBigEndian(bytes, 20, 20000, 4);
    // Covers the 4 type bytes and 13 data bytes, so it has to follow both size changes. With a
    // stale CRC a decoder could reject the chunk for that instead of its size.
    PutBigEndian(bytes, 29, Crc32(bytes.mid(12, 17)), 4);
    return bytes;
}

QByteArray BmpBomb() {
    QByteArray bytes = SampleBmp();
    // Qt's codec itself refuses sides over 16384, so stay below that to reach the size limit.
    PutLittleEndian(bytes, 18, 16000, 4);
    // Width at 18 and height at 22 follow the 14-byte file header and a 4-byte header size.
    PutLittleEndian(bytes, 22, 16000, 4);
    return bytes;
}

QByteArray JpegBomb() {
    QByteArray bytes = SampleJpeg();
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    const qsizetype frame = JpegFrameOffset(bytes);
    // 60000 is EA 60, which still fits the two-byte field.
    PutBigEndian(bytes, frame + 5, 60000, 2);
    PutBigEndian(bytes, frame + 7, 60000, 2);
    return bytes;
}

QByteArray GifScreenBomb() { return TinyGif(30000, 30000, 1, 1); }
QByteArray GifFrameBomb() { return TinyGif(10, 10, 30000, 30000); }

// Stops at the first failed read, so damage and the normal end look alike: unreadable bytes give
// an empty list. The common format lets frames from different codecs be compared directly.
std::vector<QImage> DecodeFrames(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<QImage> frames;
    QImage frame;
    while (reader.read(&frame)) frames.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    return frames;
}

}  // namespace prixolo
