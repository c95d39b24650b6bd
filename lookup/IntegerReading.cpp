#include "lookup/IntegerReading.h"

#include <charconv>
#include <limits>
#include <system_error>

#include <QVarLengthArray>

namespace prixolo {
namespace {

// Reads digits in base as one unsigned number; nullopt when there are none, any other character
// stands among them (a sign, a space, a digit outside ASCII) or the value does not fit.
template <typename Unsigned>
std::optional<Unsigned> ReadDigits(QStringView digits, int base) {
    // std::from_chars reads bytes; a character outside ASCII can be no digit.
    QVarLengthArray<char, 32> ascii;
    ascii.reserve(digits.size());
    for (const QChar c : digits) {
        if (c.unicode() > 0x7F) return std::nullopt;
        ascii.append(static_cast<char>(c.unicode()));
    }
    const char* const end = ascii.constData() + ascii.size();
    Unsigned value = 0;
    // Unsigned, so no sign is taken; from_chars skips no space and reads no "0x" either.
    const auto [stop, error] = std::from_chars(ascii.constData(), end, value, base);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<int> ReadInteger(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    const auto at = [&](qsizetype i, char16_t c) { return i < text.size() && text[i] == c; };

    qsizetype hexStart = -1;
    if (at(pos, u'$') || at(pos, u'x') || at(pos, u'X')) {
        hexStart = pos + 1;
    } else if (at(pos, u'0') && (at(pos + 1, u'x') || at(pos + 1, u'X'))) {
        hexStart = pos + 2;
    }
    if (hexStart >= 0) {
        const std::optional<std::uint32_t> value = ReadHexNumber(QStringView(text).mid(hexStart));
        if (!value) return std::nullopt;
        // Two's complement: the sign applies to the 32-bit pattern.
        const std::uint32_t bits = negative ? 0u - *value : *value;
        return static_cast<std::int32_t>(bits);
    }

    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    const std::optional<std::uint64_t> value =
        ReadDigits<std::uint64_t>(QStringView(text).mid(pos), 10);
    if (!value || *value > limit) return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(*value);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Days since 1970-01-01 to a proleptic Gregorian year, month and day.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Appends value in decimal, with zeros in front up to width digits.
void AppendZeroPadded(QString& text, std::int64_t value, int width) {
    if (value < 0) {
        text += u'-';
        value = -value;
    }
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < width; ++pad) text += u'0';
    while (count > 0) text += QChar(digits[--count]);
}

}  // namespace

ConvertError::ConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

int StrToInt(const QString& text) {
    const std::optional<int> value = ReadInteger(text);
    if (!value) {
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return *value;
}

std::optional<std::uint32_t> ReadHexNumber(QStringView digits) {
    return ReadDigits<std::uint32_t>(digits, 16);
}

QString PriceMomentText(int seconds) {
    const std::int64_t total = seconds;
    std::int64_t days = total / 86400;
    std::int64_t secondOfDay = total % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    // Written digit by digit: this runs once for every price point of a record, and QString::arg
    // made it the costliest step of the display.
    QString text;
    text.reserve(24);
    AppendZeroPadded(text, year, 4);
    text += u'年';
    AppendZeroPadded(text, month, 2);
    text += u'月';
    AppendZeroPadded(text, day, 2);
    text += u"日 ";
    AppendZeroPadded(text, secondOfDay / 3600, 2);
    text += u':';
    AppendZeroPadded(text, secondOfDay / 60 % 60, 2);
    text += u':';
    AppendZeroPadded(text, secondOfDay % 60, 2);
    return text;
}

}  // namespace prixolo
