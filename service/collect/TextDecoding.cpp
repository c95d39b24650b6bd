#include "service/collect/TextDecoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <memory>

#include "service/collect/TextHelpers.h"

namespace prixolo::service {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsUtf8Name(const std::string& name) { return name == "utf-8" || name == "utf8"; }
bool IsGbName(const std::string& name) {
    return name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936" ||
           name == "x-gbk";
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
    }
    return length;
}

// Every byte that does not start a well-formed sequence becomes one U+FFFD.
std::string FromUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            text += kReplacement;
            ++at;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

#ifdef _WIN32

// The length of the GB18030 sequence at `at` by its shape: one byte below 0x80, two with a lead of
// 0x81-0xFE, four when the second byte is a digit; 0 for a byte that starts none.
std::size_t Gb18030Length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    if (byte(0) < 0x80) return 1;
    if (byte(0) == 0x80 || byte(0) == 0xFF || left < 2) return 0;
    if (byte(1) >= 0x30 && byte(1) <= 0x39) return left >= 4 ? 4 : 0;
    return 2;
}

// Through the system's GB18030 code page, one sequence at a time, so that each byte it cannot
// take becomes one U+FFFD and the reading goes on after it, as with glibc's converter. A system
// without that code page (Wine has none) still has GBK's, 936, which reads every GBK and GB2312
// page and marks only GB18030's four-byte sequences.
std::string FromGb18030(std::string_view bytes) {
    constexpr UINT kGb18030 = 54936;
    constexpr UINT kGbk = 936;
    static const UINT codePage = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
    std::string text;
    text.reserve(bytes.size() * 3 / 2);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Gb18030Length(bytes, at);
        if (length == 1) {
            text += bytes[at++];
            continue;
        }
        wchar_t wide[2];
        const int units =
            length == 0 ? 0
                        : MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + at,
                                              static_cast<int>(length), wide, 2);
        char utf8[8];
        const int written = units <= 0 ? 0
                                       : WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8,
                                                             sizeof utf8, nullptr, nullptr);
        if (written <= 0) {
            text += kReplacement;
            ++at;
        } else {
            text.append(utf8, static_cast<std::size_t>(written));
            at += length;
        }
    }
    return text;
}

#else

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Through glibc's converter; a byte it cannot take becomes one U+FFFD and the reading goes on
// after it.
std::string FromGb18030(std::string_view bytes) {
    const iconv_t opened = iconv_open("UTF-8", "GB18030");
    if (opened == reinterpret_cast<iconv_t>(-1)) return FromUtf8(bytes);
    const std::unique_ptr<void, IconvCloser> cd(opened);
    // A line feed after the bytes: no sequence takes it, so one cut off at the end is marked
    // like any other that does not decode. It is taken off again below.
    std::string input(bytes);
    input += '\n';
    std::string text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result =
            iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &out, &outLeft);
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            text += kReplacement;
            ++in;
            --inLeft;
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

#endif

}  // namespace

bool IsKnownCharset(const std::string& charset) {
    const std::string name = AsciiLower(charset);
    return IsUtf8Name(name) || IsGbName(name);
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& charset) {
    // GB18030 is a superset of GBK and GB2312: one decoder reads all three.
    std::string text = IsGbName(AsciiLower(charset)) ? FromGb18030(bytes) : FromUtf8(bytes);
    // NUL has no place in text.
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') {
            clean += kReplacement;
        } else {
            clean += c;
        }
    }
    return clean;
}

}  // namespace prixolo::service
