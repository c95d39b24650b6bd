#include "lookup/platform/GbkText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QStringDecoder>
#endif

namespace prixolo {

#ifdef _WIN32

namespace {

constexpr UINT kGbkCodePage = 936;

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// One character of one or two bytes; U+FFFD when the code page has none for them.
char16_t DecodeOne(const char* bytes, int size) {
    wchar_t wide[2] = {};
    const int written =
        MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2);
    return written == 1 ? static_cast<char16_t>(wide[0]) : u'\uFFFD';
}

}  // namespace

QString DecodeGbk(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text += QChar(char16_t(byte));
            ++i;
        } else if (!IsLeadByte(byte)) {
            // 0x80 (the euro sign) and 0xFF stand alone. Windows' table gives 0xFF the private
            // U+F8F5, as ICU does; Wine's has no entry for it.
            text += QChar(byte == 0xFF ? u'\uF8F5' : DecodeOne(bytes.constData() + i, 1));
            ++i;
        } else if (i + 1 == size) {
            break;
        } else if (IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            text += QChar(DecodeOne(bytes.constData() + i, 2));
            i += 2;
        } else {
            text += QChar(u'\uFFFD');
            ++i;
        }
    }
    return text;
}

bool GbkDecodingAvailable() { return IsValidCodePage(kGbkCodePage) != 0; }

#else

QString DecodeGbk(const QByteArray& bytes) {
    QStringDecoder gbk("GBK");
    return gbk.decode(bytes);
}

bool GbkDecodingAvailable() { return QStringDecoder("GBK").isValid(); }

#endif

}  // namespace prixolo
