#include "lookup/LineList.h"

namespace prixolo {
namespace {

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }
bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }

}  // namespace

QString LineList::Text() const {
    QString result;
    for (const QString& line : lines_) {
        result += line;
        result += QLatin1String("\r\n");
    }
    return result;
}

void LineList::SetText(const QString& text) {
    lines_.clear();
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype end = nul < 0 ? text.size() : nul;
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < end) {
        const QChar c = text[i];
        if (!IsLineBreak(c)) {
            ++i;
            continue;
        }
        lines_.append(text.mid(lineStart, i - lineStart));
        ++i;
        // CR LF is one break; LF CR is two.
        if (c == QLatin1Char('\r') && i < end && text[i] == QLatin1Char('\n')) ++i;
        lineStart = i;
    }
    if (lineStart < end) lines_.append(text.mid(lineStart, end - lineStart));
}

void LineList::SetCommaText(const QString& text) {
    lines_.clear();
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end) {
        while (i < end && IsLineBreak(text[i])) ++i;
        if (i >= end) break;
        // Quotes stay in the item, so an item is always one stretch of the text.
        const qsizetype itemStart = i;
        while (i < end) {
            const QChar c = text[i];
            if (IsQuote(c)) {
                // A quoted run keeps commas and line breaks; it ends at the same quote or at the
                // end of the text.
                const qsizetype close = text.indexOf(c, i + 1);
                i = close < 0 ? end : close + 1;
                continue;
            }
            if (c == QLatin1Char(',') || IsLineBreak(c)) break;
            ++i;
        }
        if (i > itemStart) lines_.append(text.mid(itemStart, i - itemStart));
        if (i < end && text[i] == QLatin1Char(',')) ++i;
    }
}

}  // namespace prixolo
