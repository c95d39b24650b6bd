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

void CheckWrite(int result, const GifFileType& gif) {
    if (result == GIF_ERROR)
        throw PictureError("cannot encode the GIF picture: " + GifMessage(gif.Error));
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

// Calls `visit(row)` for each row of a frame in the order its file holds them: top to bottom,
// or, interlaced, in four passes (these rows first, then every step-th). Rasters are kept in
// display order.
template <typename Visit>
void ForEachRowInFileOrder(const GifImageDesc& desc, Visit visit) {
    static constexpr int kFirstRow[] = {0, 4, 2, 1};
    static constexpr int kRowStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = desc.Interlace ? kFirstRow[pass] : 0;
        const int step = desc.Interlace ? kRowStep[pass] : 1;
        for (int row = first; row < desc.Height; row += step) visit(row);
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
    ForEachRowInFileOrder(desc, [&](int row) {
        Check(DGifGetLine(&gif, frame.RasterBits + qint64{row} * desc.Width, desc.Width), gif);
    });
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

// The extension blocks as giflib keeps them: a block whose function is not
// CONTINUE_EXT_FUNC_CODE opens an extension, the blocks after it with that code continue it.
void PutExtensions(GifFileType& gif, const ExtensionBlock* blocks, int count) {
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        if (block.Function != CONTINUE_EXT_FUNC_CODE)
            CheckWrite(EGifPutExtensionLeader(&gif, block.Function), gif);
        CheckWrite(EGifPutExtensionBlock(&gif, block.ByteCount, block.Bytes), gif);
        if (i == count - 1 || blocks[i + 1].Function != CONTINUE_EXT_FUNC_CODE)
            CheckWrite(EGifPutExtensionTrailer(&gif), gif);
    }
}

void PutFrame(GifFileType& gif, const SavedImage& frame) {
    PutExtensions(gif, frame.ExtensionBlocks, frame.ExtensionBlockCount);
    const GifImageDesc& desc = frame.ImageDesc;
    // The encoder keeps a copy of the last frame's own colours and, given a frame without any,
    // drops that copy without freeing it: free it here first.
    if (!desc.ColorMap && gif.Image.ColorMap) {
        GifFreeMapObject(gif.Image.ColorMap);
        gif.Image.ColorMap = nullptr;
    }
    CheckWrite(EGifPutImageDesc(&gif, desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace,
                                desc.ColorMap),
               gif);
    ForEachRowInFileOrder(desc, [&](int row) {
        CheckWrite(EGifPutLine(&gif, frame.RasterBits + qint64{row} * desc.Width, desc.Width), gif);
    });
}

// What EGifSpew writes, frame by frame.
void PutPicture(GifFileType& gif, const GifFileType& source) {
    CheckWrite(EGifPutScreenDesc(&gif, source.SWidth, source.SHeight, source.SColorResolution,
                                 source.SBackGroundColor, source.SColorMap),
               gif);
    for (int i = 0; i < source.ImageCount; ++i) {
        if (source.SavedImages[i].RasterBits) PutFrame(gif, source.SavedImages[i]);
    }
    PutExtensions(gif, source.ExtensionBlocks, source.ExtensionBlockCount);
}

QByteArray Encode(const GifFileType& source) {
    QByteArray encoded;
    int error = 0;
    GifFileType* gif = EGifOpen(&encoded, AppendToBytes, &error);
    if (!gif) throw PictureError("cannot start a GIF encoder: " + GifMessage(error));
    // The encoder borrows the decoded frames and extension blocks, from which it chooses the
    // GIF version; the colour maps it writes it copies and frees itself.
    gif->AspectByte = source.AspectByte;
    gif->ImageCount = source.ImageCount;
    gif->SavedImages = source.SavedImages;
    gif->ExtensionBlockCount = source.ExtensionBlockCount;
    gif->ExtensionBlocks = source.ExtensionBlocks;
    const auto closeEncoder = [gif] {
        // Nothing borrowed may be freed with the encoder.
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
        gif->ExtensionBlocks = nullptr;
        gif->ExtensionBlockCount = 0;
        return EGifCloseFile(gif, nullptr);  // writes the trailer
    };
    try {
        PutPicture(*gif, source);
    } catch (...) {
        closeEncoder();
        throw;
    }
    // Closing an encoder that writes to memory cannot fail.
    closeEncoder();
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
