#pragma once

#include <QString>
#include <QStringList>

#include "lookup/ShopIndicator.h"

namespace prixolo {

// What a lookup does to the main window. The main window implements it over its controls;
// tests implement it with a recording fake.
class Display {
  public:
    virtual ~Display() = default;

    virtual QString LinkText() const = 0;
    virtual void SetLinkText(const QString& text) = 0;

    // Checking one shop indicator unchecks the other four.
    virtual void CheckIndicator(ShopIndicator indicator) = 0;
    virtual bool IsIndicatorChecked(ShopIndicator indicator) const = 0;
    virtual void UncheckAllIndicators() = 0;

    // Status panel 1, which carries the item title.
    virtual void SetTitle(const QString& text) = 0;
    // Caption of the price box.
    virtual void SetPriceCaption(const QString& text) = 0;
    virtual void ClearPriceList() = 0;
    virtual void AddPriceLine(const QString& line) = 0;
    // Several lines at once, joined by line feeds (a price line holds none).
    virtual void AddPriceLines(const QString& lines, int lineCount) {
        if (lineCount <= 0) return;
        for (const QString& line : lines.split(u'\n')) AddPriceLine(line);
    }
    // Loads the picture box from a picture file, chosen by its extension.
    virtual void LoadPicture(const QString& path) = 0;
    // A modal message box with the text and one OK button.
    virtual void ShowMessage(const QString& text) = 0;
};

}  // namespace prixolo
