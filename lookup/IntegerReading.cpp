#include "IntegerReading.h"

#include <cstdint>
#include <optional>

namespace {

std::optional<int> HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return std::nullopt;
}

bool IsDecimalDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Digits from pos to the end as one 32-bit value; nullopt when there are none, a stray
// character follows or the value needs more than 32 bits.
std::optional<std::uint32_t> ReadHex(const QString& text, qsizetype pos) {
    if (pos >= text.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const std::optional<int> digit = HexDigit(text[pos]);
        if (!digit || value > 0x0FFFFFFFu) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(*digit);
    }
    return value;
}

// Decimal digits from pos to the end; nullopt when there are none, a stray character follows or
// the value passes limit.
std::optional<std::int64_t> ReadDecimal(const QString& text, qsizetype pos, std::int64_t limit) {
    if (pos >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDecimalDigit(text[pos])) return std::nullopt;
        value = value * 10 + (text[pos].unicode() - u'0');
        if (value > limit) return std::nullopt;
    }
    return value;
}

std::optional<int> ReadInteger(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' ')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    const auto at = [&](qsizetype i, char c) {
        return i < text.size() && text[i] == QLatin1Char(c);
    };

    qsizetype hexStart = -1;
    if (at(pos, '$') || at(pos, 'x') || at(pos, 'X')) {
        hexStart = pos + 1;
    } else if (at(pos, '0') && (at(pos + 1, 'x') || at(pos + 1, 'X'))) {
        hexStart = pos + 2;
    }
    if (hexStart >= 0) {
        const std::optional<std::uint32_t> value = ReadHex(text, hexStart);
        if (!value) return std::nullopt;
        // Two's complement: the sign applies to the 32-bit pattern.
        const std::uint32_t bits = negative ? 0u - *value : *value;
        return static_cast<std::int32_t>(bits);
    }

    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    const std::optional<std::int64_t> value = ReadDecimal(text, pos, limit);
    if (!value) return std::nullopt;
    return static_cast<int>(negative ? -*value : *value);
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
        text += QLatin1Char('-');
        value = -value;
    }
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < width; ++pad) text += QLatin1Char('0');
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
    text += QChar(u'年');
    AppendZeroPadded(text, month, 2);
    text += QChar(u'月');
    AppendZeroPadded(text, day, 2);
    text += QStringLiteral("日 ");
    AppendZeroPadded(text, secondOfDay / 3600, 2);
    text += QLatin1Char(':');
    AppendZeroPadded(text, secondOfDay / 60 % 60, 2);
    text += QLatin1Char(':');
    AppendZeroPadded(text, secondOfDay % 60, 2);
    return text;
}
