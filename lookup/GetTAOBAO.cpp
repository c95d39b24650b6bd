#include <memory>

#include "DecodeUnicodeEscapes.h"
#include "IntegerReading.h"
#include "MoKuaiPas.h"
#include "PriceLookup.h"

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

// Releases the display's working objects however the display ends, an escaping conversion error
// included, and leaves their fields empty.
class DisplayObjectsReleaser {
  public:
    explicit DisplayObjectsReleaser(MainWindowState& state) : state_(state) {}
    ~DisplayObjectsReleaser() {
        state_.Strlist.reset();
        state_.Http.reset();
        state_.PerlReg.reset();
    }
    DisplayObjectsReleaser(const DisplayObjectsReleaser&) = delete;
    DisplayObjectsReleaser& operator=(const DisplayObjectsReleaser&) = delete;

  private:
    MainWindowState& state_;
};

}  // namespace

void PriceLookup::GetTAOBAO() {
    DisplayObjectsReleaser releaser(state_);
    state_.PerlReg = std::make_unique<PerlRegEx>();
    state_.PerlReg->Options = PerlRegEx::preSingleLine;
    display_.ClearPriceList();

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

    PerlRegEx& reg = *state_.PerlReg;
    reg.SetRegEx(kPricePointPattern);
    reg.SetSubject(TextBetween(state_.Str, kHistoryStart, kHistoryEnd).toUtf8());
    reg.State = PerlRegEx::preNotEmpty;
    for (bool found = reg.Match(); found; found = reg.MatchAgain()) {
        state_.Strlist = std::make_unique<LineList>();
        LineList& values = *state_.Strlist;
        state_.str1 = reg.Groups(1).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        values.SetCommaText(state_.str1);
        values.SetText(
            values.Text().replace(QLatin1String("null"), QLatin1String("0"), Qt::CaseInsensitive));
        if (values.Count() == 2) {
            // A refused time stamp (e.g. milliseconds) ends the display here, lines so far kept.
            const int seconds = StrToInt(values[0]);
            display_.AddPriceLine(QLatin1Char('[') + PriceMomentText(seconds) +
                                  QStringLiteral("] ") + values[1] + QStringLiteral("元"));
        }
        state_.Strlist.reset();
    }

    // The picture stage downloads through Http, so it runs before the releaser does.
    ShowProductPicture(TextBetween(state_.Str, kPictureStart, kFieldEnd).remove(QLatin1Char('\\')));
}
