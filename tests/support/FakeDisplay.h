/*
 * Stands in for a real display by keeping each setting in a public field. Overwriting calls leave
 * just the latest value, while price lines, pictures and messages pile up in call order, so a test
 * can check both final state and sequence.
 */
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "lookup/Display.h"

namespace prixolo {

// A display that records what the lookup did to it.
class FakeDisplay : public Display {
  public:
    QString link;
    // One slot holds the checked indicator, so checking a second replaces the first.
    std::optional<ShopIndicator> checkedIndicator;  // empty: none
    QString title;
    QString priceCaption;
    QStringList priceLines;
    QStringList loadedPictures;
    QStringList messages;

    QString LinkText() const override { return link; }
    void SetLinkText(const QString& text) override { link = text; }
    void CheckIndicator(ShopIndicator indicator) override { checkedIndicator = indicator; }
    bool IsIndicatorChecked(ShopIndicator indicator) const override {
        // An empty optional equals no indicator, so after a reset this is false for every
        // argument.
        return checkedIndicator == indicator;
    }
    void UncheckAllIndicators() override { checkedIndicator.reset(); }
    void SetTitle(const QString& text) override { title = text; }
    void SetPriceCaption(const QString& text) override { priceCaption = text; }
    void ClearPriceList() override { priceLines.clear(); }
    void AddPriceLine(const QString& line) override { priceLines.append(line); }
    void LoadPicture(const QString& path) override { loadedPictures.append(path); }
    void ShowMessage(const QString& text) override { messages.append(text); }
};

}  // namespace prixolo
