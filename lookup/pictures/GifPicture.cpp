#include "lookup/pictures/GifPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gif_lib.h>

#include "lookup/pictures/PictureFile.h"
#include "lookup/pictures/PictureLimits.h"

namespace prixolo {
namespace {

std::string GifMessage(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error " + std::to_string(code);
}

void Check(int result, const GifFileType& gif) {
    if (result == GIF_ERROR)
        throw PictureError("cannot read the GIF picture: " + GifMessage(gif.Error));
}

struct MemoryReader {
    const QByteArray& bytes;
    qsizetype position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const qsizetype count = std::min<qsizetype>(wanted, reader->bytes.size() - reader->position);
    std::memcpy(into, reader->bytes.constData() + reader->position,
                static_cast<std::size_t>(count));
    reader->position += count;
    return static_cast<int>(count);
}

int AppendToBytes(GifFileType* gif, const GifByteType* data, int size) {
    try {
        static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
        return size;
    } catch (...) {
        return 0;  // giflib reports the short write as a write error
    }
}

// Extension blocks read before a frame are kept on the file until the frame takes them.
void ReadExtension(GifFileType& gif) {
    int function = 0;
    GifByteType* data = nullptr;
    Check(DGifGetExtension(&gif, &function, &data), gif);
    if (data) {
        Check(GifAddExtensionBlock(&gif.ExtensionBlockCount, &gif.ExtensionBlocks, function,
                                   data[0], &data[1]),
              gif);
    }
    for (;;) {
        Check(DGifGetExtensionNext(&gif, &data), gif);
        if (!data) break;
        Check(GifAddExtensionBlock(&gif.ExtensionBlockCount, &gif.ExtensionBlocks,
                                   CONTINUE_EXT_FUNC_CODE, data[0], &data[1]),
              gif);
    }
}

// Reads one frame's descriptor, checks its size against the limits (rasterBytes counts the
// pixels of all frames so far), then its pixels.
void ReadFrame(GifFileType& gif, qint64& rasterBytes) {
    Check(DGifGetImageDesc(&gif), gif);
    SavedImage& frame = gif.SavedImages[gif.ImageCount - 1];
    const GifImageDesc& desc = frame.ImageDesc;
    CheckPictureSize(desc.Width, desc.Height, 1);
    const qint64 size = qint64{desc.Width} * desc.Height;
    rasterBytes += size;
    if (rasterBytes > kMaxPictureBytes) throw PictureError("GIF frames too large to decode");

    // Allocated with malloc: DGifCloseFile frees it with the frame.
    frame.RasterBits = static_cast<GifPixelType*>(std::malloc(static_cast<std::size_t>(size)));
    if (!frame.RasterBits) throw PictureError("out of memory for a GIF frame");
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes; the raster is kept in display order.
        static constexpr int kFirstRow[] = {0, 4, 2, 1};
        static constexpr int kRowStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kFirstRow[pass]; row < desc.Height; row += kRowStep[pass]) {
                Check(DGifGetLine(&gif, frame.RasterBits + qint64{row} * desc.Width, desc.Width),
                      gif);
            }
        }
    } else {
        Check(DGifGetLine(&gif, frame.RasterBits, static_cast<int>(size)), gif);
    }
    frame.ExtensionBlocks = gif.ExtensionBlocks;
    frame.ExtensionBlockCount = gif.ExtensionBlockCount;
    gif.ExtensionBlocks = nullptr;
    gif.ExtensionBlockCount = 0;
}

// DGifSlurp's work, but each frame is checked before its raster is allocated.
void ReadAllRecords(GifFileType& gif) {
    qint64 rasterBytes = 0;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        Check(DGifGetRecordType(&gif, &type), gif);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            ReadFrame(gif, rasterBytes);
        } else if (type == EXTENSION_RECORD_TYPE) {
            ReadExtension(gif);
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (gif.ImageCount == 0) throw PictureError("GIF picture holds no frame");
}

QByteArray Encode(const GifFileType& source) {
    QByteArray encoded;
    int error = 0;
    GifFileType* gif = EGifOpen(&encoded, AppendToBytes, &error);
    if (!gif) throw PictureError("cannot start a GIF encoder: " + GifMessage(error));
    // The encoder borrows the decoded frames and extension blocks; closing it frees only its own
    // copies of the colour maps.
    gif->SWidth = source.SWidth;
    gif->SHeight = source.SHeight;
    gif->SColorResolution = source.SColorResolution;
    gif->SBackGroundColor = source.SBackGroundColor;
    gif->AspectByte = source.AspectByte;
    gif->SColorMap = source.SColorMap;
    gif->ImageCount = source.ImageCount;
    gif->SavedImages = source.SavedImages;
    gif->ExtensionBlockCount = source.ExtensionBlockCount;
    gif->ExtensionBlocks = source.ExtensionBlocks;
    // EGifSpew closes the encoder when it succeeds. It fails only before that point, because
    // closing an encoder that writes to memory cannot fail.
    if (EGifSpew(gif) == GIF_ERROR) {
        const int spewError = gif->Error;
        // Nothing borrowed may be freed with the encoder.
        if (gif->SColorMap == source.SColorMap) gif->SColorMap = nullptr;
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
        gif->ExtensionBlocks = nullptr;
        gif->ExtensionBlockCount = 0;
        EGifCloseFile(gif, nullptr);
        throw PictureError("cannot encode the GIF picture: " + GifMessage(spewError));
    }
    return encoded;
}

}  // namespace

void GifPicture::Closer::operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
}

GifPicture::GifPicture() = default;
GifPicture::~GifPicture() = default;

void GifPicture::LoadFromBytes(const QByteArray& bytes) {
    MemoryReader reader{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) throw PictureError("cannot read the GIF header: " + GifMessage(error));
    // The picture box composes the frames on a 32-bit canvas of the logical screen's size.
    CheckPictureSize(gif->SWidth, gif->SHeight, 4);
    ReadAllRecords(*gif);
    gif->UserData = nullptr;  // the reader goes out of scope; nothing more is read
    gif_ = std::move(gif);
}

void GifPicture::SaveToFile(const QString& path) const {
    if (!gif_) throw PictureError("no GIF picture loaded");
    WritePictureFile(path, Encode(*gif_));
}

int GifPicture::FrameCount() const { return gif_ ? gif_->ImageCount : 0; }

}  // namespace prixolo
