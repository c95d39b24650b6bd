#pragma once

#include "Display.h"
#include "Unit1.h"

// Hands the lookup the main window's display operations. Kept apart from TForm1 because the
// name Display clashes with X11's typedef that <QGuiApplication> brings in: only files that do
// not include it may include this header.
class Form1Display final : public Display {
  public:
    explicit Form1Display(TForm1& form) : form_(form) {}

    QString LinkText() const override { return form_.LinkText(); }
    void SetLinkText(const QString& text) override { form_.SetLinkText(text); }
    void CheckIndicator(int number) override { form_.CheckIndicator(number); }
    bool IsIndicatorChecked(int number) const override { return form_.IsIndicatorChecked(number); }
    void UncheckAllIndicators() override { form_.UncheckAllIndicators(); }
    void SetTitle(const QString& text) override { form_.SetTitle(text); }
    void SetPriceCaption(const QString& text) override { form_.SetPriceCaption(text); }
    void ClearPriceList() override { form_.ClearPriceList(); }
    void AddPriceLine(const QString& line) override { form_.AddPriceLine(line); }
    void LoadPicture(const QString& path) override { form_.LoadPicture(path); }
    void ShowMessage(const QString& text) override { form_.ShowMessage(text); }

  private:
    TForm1& form_;
};
