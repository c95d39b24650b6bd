#include <memory>

#include <QScopeGuard>

#include "lookup/DecodeUnicodeEscapes.h"
#include "lookup/IntegerReading.h"
#include "lookup/MoKuaiPas.h"
#include "lookup/PriceLookup.h"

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

}  // namespace

void PriceLookup::GetTAOBAO() {
    // The display's working objects go however it ends, an escaping conversion error included.
    const auto release = qScopeGuard([this] {
        state_.Strlist.reset();
        state_.Http.reset();
        state_.PerlReg.reset();
    });
    state_.PerlReg = std::make_unique<PerlRegEx>();
    state_.PerlReg->Options = PerlRegEx::preSingleLine;
    display_.ClearPriceList();
    ShownPriceHistory& shown = state_.ShownHistory;
    shown = ShownPriceHistory{shown.display + 1, 0, {}, {}};

    // A failed fetch leaves an error message in Str; reading it by the record's markers would
    // show fragments of the message as title and price.
    if (state_.StrIsFetchError) {
        display_.AddPriceLine(kFetchFailed + state_.Str);
        return;
    }
    if (state_.Str == kEmptyRecord) {
        display_.AddPriceLine(kNoRecordLine);
        display_.AddPriceLine(kNoRecordHint);
        return;
    }

    QString title;
    DecodeUnicodeEscapes(TextBetween(state_.Str, kTitleStart, kFieldEnd), title);
    display_.SetTitle(title);

    const QString price = TextBetween(state_.Str, kPriceStart, kFieldEnd);
    display_.SetPriceCaption(QStringLiteral("价格趋势[当前价格:") + price + QStringLiteral("元]"));
    shown.currentPrice = price;

    PerlRegEx& reg = *state_.PerlReg;
    reg.SetRegEx(kPricePointPattern);
    reg.SetSubject(UpToLastPointEnd(TextBetween(state_.Str, kHistoryStart, kHistoryEnd).toUtf8()));
    reg.State = PerlRegEx::preNotEmpty;
    for (bool found = reg.Match(); found; found = reg.MatchAgain()) {
        state_.Strlist = std::make_unique<LineList>();
        LineList& values = *state_.Strlist;
        state_.str1 = reg.Groups(1).remove(u'[').remove(u']');
        values.SetCommaText(state_.str1);
        // A "null" amount shows as 0 in the list, but is no price to draw.
        const QString writtenAmount = values.Count() == 2 ? values[1] : QString();
        if (MayChangeThroughText(state_.str1)) {
            values.SetText(values.Text().replace(QLatin1String("null"), QLatin1String("0"),
                                                 Qt::CaseInsensitive));
        }
        if (values.Count() == 2) {
            // A refused time stamp (e.g. milliseconds) ends the display here, lines so far kept.
            const int seconds = StrToInt(values[0]);
            QString line;
            line.reserve(32 + values[1].size());
            line += u'[';
            line += PriceMomentText(seconds);
            line += QLatin1String("] ");
            line += values[1];
            line += u'元';
            display_.AddPriceLine(line);
            ++shown.priceLines;
            if (values[1] == writtenAmount) {
                if (const auto amount = PlainAmount(writtenAmount))
                    shown.points.push_back({seconds, *amount, writtenAmount});
            }
        }
        state_.Strlist.reset();
    }

    // The picture stage downloads through Http, so it runs before the guard releases it.
    ShowProductPicture(TextBetween(state_.Str, kPictureStart, kFieldEnd).remove(u'\\'));
}

}  // namespace prixolo
