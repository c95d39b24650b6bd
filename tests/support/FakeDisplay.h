#pragma once

#include <QString>
#include <QStringList>

#include "Display.h"

// A display that records what the lookup did to it.
class FakeDisplay : public Display {
  public:
    QString link;
    int checkedIndicator = 0;  // 0: none
    QString title;
    QString priceCaption;
    QStringList priceLines;
    QStringList loadedPictures;
    QStringList messages;

    QString LinkText() const override { return link; }
    void SetLinkText(const QString& text) override { link = text; }
    void CheckIndicator(int number) override { checkedIndicator = number; }
    bool IsIndicatorChecked(int number) const override { return checkedIndicator == number; }
    void UncheckAllIndicators() override { checkedIndicator = 0; }
    void SetTitle(const QString& text) override { title = text; }
    void SetPriceCaption(const QString& text) override { priceCaption = text; }
    void ClearPriceList() override { priceLines.clear(); }
    void AddPriceLine(const QString& line) override { priceLines.append(line); }
    void LoadPicture(const QString& path) override { loadedPictures.append(path); }
    void ShowMessage(const QString& text) override { messages.append(text); }
};
