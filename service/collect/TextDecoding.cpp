#include "service/collect/TextDecoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <type_traits>

#include "service/collect/TextHelpers.h"

namespace prixolo::service {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsUtf8Name(const std::string& name) { return name == "utf-8" || name == "utf8"; }
bool IsGbName(const std::string& name) {
    return name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936";
}

// Length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t ValidSequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead == 0 ? 0 : 1;
    std::size_t length = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) min2 = 0xA0;
        if (lead == 0xED) max2 = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) min2 = 0x90;
        if (lead == 0xF4) max2 = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    if (byte(1) < min2 || byte(1) > max2) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

std::string CleanUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = ValidSequenceLength(bytes);
        if (length == 0) {
            out += kReplacement;
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.data(), length);
            bytes.remove_prefix(length);
        }
    }
    return out;
}

struct IconvCloser {
    void operator()(std::remove_pointer_t<iconv_t>* handle) const { iconv_close(handle); }
};

std::string DecodeGb(std::string_view bytes) {
    // GB18030 is a superset of GBK and GB2312: one decoder reads all three.
    const iconv_t opened = iconv_open("UTF-8", "GB18030");
    if (opened == reinterpret_cast<iconv_t>(-1)) return CleanUtf8(bytes);
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> converter(opened);

    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outAt = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t converted = iconv(converter.get(), &in, &inLeft, &outAt, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outAt - buffer));
        if (converted != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (cut off at the end): skip one byte and mark the spot.
        out += kReplacement;
        ++in;
        --inLeft;
    }
    // iconv passes NUL through; it has no place in text.
    return CleanUtf8(out);
}

}  // namespace

bool IsKnownCharset(const std::string& charset) {
    const std::string name = AsciiLower(charset);
    return IsUtf8Name(name) || IsGbName(name);
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& charset) {
    const std::string name = AsciiLower(charset);
    if (IsGbName(name)) return DecodeGb(bytes);
    return CleanUtf8(bytes);
}

}  // namespace prixolo::service
