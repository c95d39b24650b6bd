#pragma once

#include <bitset>
#include <vector>

#include <QString>

#include "lookup/Display.h"

namespace prixolo {

// One thing a lookup did to its display, kept to be done to another display later.
struct DisplayStep {
    enum class Kind {
        SetLinkText,
        CheckIndicator,
        UncheckAllIndicators,
        SetTitle,
        SetPriceCaption,
        ClearPriceList,
        AddPriceLines,  // text: lines joined by line feeds, lineCount of them
        LoadPicture,
        ShowMessage,
    };
    Kind kind = Kind::ClearPriceList;
    QString text;
    ShopIndicator indicator = ShopIndicator::TaobaoTmall;
    int lineCount = 0;
};

// A display that keeps what a lookup does to it instead of showing it, so that the lookup can run
// on a thread of its own while the window plays the steps on its thread. It answers the lookup's
// questions (the link box, the indicators) from what the lookup did to it, starting from the link
// it is given and no indicator checked. Price lines in a row are kept as one step.
class DisplayScript : public Display {
  public:
    explicit DisplayScript(QString linkText);

    // The steps kept since the last call, oldest first.
    std::vector<DisplayStep> TakeSteps();

    QString LinkText() const override { return link_; }
    void SetLinkText(const QString& text) override;
    void CheckIndicator(ShopIndicator indicator) override;
    bool IsIndicatorChecked(ShopIndicator indicator) const override;
    void UncheckAllIndicators() override;
    void SetTitle(const QString& text) override;
    void SetPriceCaption(const QString& text) override;
    void ClearPriceList() override;
    void AddPriceLine(const QString& line) override;
    void AddPriceLines(const QString& lines, int lineCount) override;
    void LoadPicture(const QString& path) override;
    void ShowMessage(const QString& text) override;

  private:
    void Keep(DisplayStep::Kind kind, QString text = QString());

    QString link_;
    std::bitset<8> checked_;
    std::vector<DisplayStep> steps_;
};

// Does one step to the display. A picture the display cannot load leaves its picture box as it
// was, as a lookup's picture stage does: that step never throws.
void PlayDisplayStep(DisplayStep& step, Display& display);

}  // namespace prixolo
