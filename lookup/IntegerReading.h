#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

#include <QString>
#include <QStringView>

namespace prixolo {

// A text that does not read as an integer. what() is UTF-8.
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// Reads a signed 32-bit integer: leading spaces, an optional sign, then decimal digits within
// the signed 32-bit range, or hexadecimal digits after "$", "x", "X", "0x" or "0X" within 32 bits
// (80000000 and up read as negative). Nothing may follow the digits. Throws ConvertError with
// the message "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// Reads a text made of nothing but hexadecimal digits (of either case) as one number of at most
// 32 bits. Empty texts, any other character, and larger values give nullopt.
std::optional<std::uint32_t> ReadHexNumber(QStringView digits);

// 1970-01-01 00:00:00 plus seconds, without any time-zone shift, as
// "yyyy年mm月dd日 hh:mm:ss" (24-hour clock).
QString PriceMomentText(int seconds);

}  // namespace prixolo
