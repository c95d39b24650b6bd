#include "lookup/pictures/JpegPicture.h"

#include <csetjmp>
#include <cstdio>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "lookup/pictures/PictureFile.h"
#include "lookup/pictures/PictureLimits.h"

namespace prixolo {
namespace {

// libjpeg's default error handling ends the process; this one jumps back to the reader instead.
struct JpegErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->escape, 1);
}

// Warnings pass, except running out of data: libjpeg would pad a cut header with a made-up end
// marker and might read made-up dimensions from it.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JumpOut(cinfo);
}

struct JpegHeader {
    JDIMENSION width = 0;
    JDIMENSION height = 0;
};

// Reads the header of data into header. On failure returns false with libjpeg's message in
// message. Nothing in this frame has a destructor, so jumping back into it is safe.
bool ReadJpegHeader(const QByteArray& data, JpegHeader& header, char (&message)[JMSG_LENGTH_MAX]) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOut;
    errors.pub.emit_message = OnMessage;
    errors.message[0] = '\0';
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, sizeof message, "%s", errors.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    header.width = cinfo.image_width;
    header.height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

void JpegPicture::LoadFromBytes(const QByteArray& bytes) {
    JpegHeader header;
    char message[JMSG_LENGTH_MAX] = {};
    if (!ReadJpegHeader(bytes, header, message)) {
        throw PictureError(std::string("cannot read the JPEG header: ") + message);
    }
    // The picture box decodes it to 32-bit pixels.
    CheckPictureSize(header.width, header.height, 4);
    bytes_ = bytes;
}

void JpegPicture::SaveToFile(const QString& path) const {
    if (bytes_.isEmpty()) throw PictureError("no JPEG picture loaded");
    WritePictureFile(path, bytes_);
}

}  // namespace prixolo
