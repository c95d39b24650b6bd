#include <QScopeGuard>
#include <QSet>

#include "lookup/DecodeUnicodeEscapes.h"
#include "lookup/IntegerReading.h"
#include "lookup/LineList.h"
#include "lookup/PerlRegEx.h"
#include "lookup/PriceLookup.h"
#include "lookup/TextCutting.h"

namespace prixolo {
namespace {

const QString kEmptyRecord = QStringLiteral("{}");
const QString kNoRecordLine = QStringLiteral("暂时无法查询该商品");
const QString kNoRecordHint = QStringLiteral("请尽量使用淘宝天猫或京东");
const QString kFetchFailed = QStringLiteral("查询失败:");

const QString kFieldEnd = QStringLiteral("\",\"");
const QString kTitleStart = QStringLiteral("\"Title\":\"");
const QString kPriceStart = QStringLiteral("\"Price\":\"");
const QString kHistoryStart = QStringLiteral("\"Prices\":");
const QString kHistoryEnd = QStringLiteral("]}");
const QString kPictureStart = QStringLiteral("\"LargeImageUrl\":\"");

// One price point: the bracketed text, shortest first.
const QString kPricePointPattern = QStringLiteral("\\[(.*?)\\]");

// Every price point ends at a "]", so nothing after the last one can be part of a match. Left in,
// a tail of unclosed "[" would have the matcher scan from each of them to the end of the text:
// quadratic in the length of a hostile record.
QByteArray UpToLastPointEnd(const QByteArray& history) {
    return history.left(history.lastIndexOf(']') + 1);
}

// Whether reading a point's values as text, replacing "null" and setting the text back can
// change them. It cannot when the point holds no "n" of either case and nothing at which the text
// would be split or cut: the values come out as they went in. Most points are plain numbers, and
// the round trip was a fifth of the display's cost.
bool MayChangeThroughText(const QString& point) {
    for (const QChar c : point) {
        const char16_t u = c.unicode();
        if (u == u'n' || u == u'N' || u == u'\r' || u == u'\n' || u == u'\0') return true;
    }
    return false;
}

// A history repeats few amounts many times: the kept points share one string per amount instead
// of holding a copy each, which was a tenth of a long history's memory.
class AmountTexts {
  public:
    // A copy that shares its characters with every earlier copy of the same text.
    QString Shared(const QString& text) { return *texts_.insert(text); }

  private:
    QSet<QString> texts_;
};

// Adds a line to the display for every price point of the record's history, and keeps the
// points with a plain-number amount in shown. A refused time stamp (e.g. milliseconds) ends the
// lines here by its exception, those so far kept.
void ShowPriceLines(const QString& history, Display& display, ShownPriceHistory& shown) {
    AmountTexts amountTexts;
    PerlRegEx pointMatcher;
    pointMatcher.Options = PerlRegEx::preSingleLine;
    pointMatcher.SetRegEx(kPricePointPattern);
    pointMatcher.SetSubject(UpToLastPointEnd(history.toUtf8()));
    pointMatcher.State = PerlRegEx::preNotEmpty;
    for (bool found = pointMatcher.Match(); found; found = pointMatcher.MatchAgain()) {
        const QString point = pointMatcher.Groups(1).remove(u'[').remove(u']');
        LineList values;
        values.SetCommaText(point);
        // A "null" amount shows as 0 in the list, but is no price to draw.
        const QString writtenAmount = values.Count() == 2 ? values[1] : QString();
        if (MayChangeThroughText(point)) {
            values.SetText(values.Text().replace(QLatin1String("null"), QLatin1String("0"),
                                                 Qt::CaseInsensitive));
        }
        if (values.Count() != 2) continue;
        const int seconds = StrToInt(values[0]);
        QString line;
        line.reserve(32 + values[1].size());
        line += u'[';
        line += PriceMomentText(seconds);
        line += QLatin1String("] ");
        line += values[1];
        line += u'元';
        display.AddPriceLine(line);
        ++shown.priceLines;
        if (values[1] == writtenAmount) {
            if (const auto amount = PlainAmount(writtenAmount))
                shown.points.push_back({seconds, *amount, amountTexts.Shared(writtenAmount)});
        }
    }
}

}  // namespace

void PriceLookup::ShowRecord(const QueryReply& reply) {
    // The lookup's client goes however the display ends, an escaping conversion error included.
    const auto release = qScopeGuard([this] { state_.http.reset(); });
    display_.ClearPriceList();
    ShownPriceHistory& shown = state_.shownHistory;
    shown = ShownPriceHistory{shown.display + 1, 0, {}, {}};

    // A failed fetch leaves an error message in the reply; reading it by the record's markers
    // would show fragments of the message as title and price.
    if (reply.fetchFailed) {
        display_.AddPriceLine(kFetchFailed + reply.text);
        return;
    }
    const QString& record = reply.text;
    if (record == kEmptyRecord) {
        display_.AddPriceLine(kNoRecordLine);
        display_.AddPriceLine(kNoRecordHint);
        return;
    }

    QString title;
    DecodeUnicodeEscapes(TextBetween(record, kTitleStart, kFieldEnd), title);
    display_.SetTitle(title);

    const QString price = TextBetween(record, kPriceStart, kFieldEnd);
    display_.SetPriceCaption(QStringLiteral("价格趋势[当前价格:") + price + QStringLiteral("元]"));
    shown.currentPrice = price;

    ShowPriceLines(TextBetween(record, kHistoryStart, kHistoryEnd), display_, shown);

    // The picture stage downloads through the client, so it runs before the guard releases it.
    ShowProductPicture(TextBetween(record, kPictureStart, kFieldEnd).remove(u'\\'));
}

}  // namespace prixolo
