#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "lookup/Display.h"
#include "lookup/HostSettings.h"
#include "lookup/MainWindowState.h"
#include "windows/FormHelpers.h"

namespace Ui {
class TForm1;
}
class QRadioButton;

namespace prixolo {

class PriceChartWindow;
class PriceLookup;
class SponsorSwitchRead;

// The main window: the link box, the picture and price boxes, the shop indicators, the query
// button and the status bar carrying the item title. It holds the main window state and runs
// lookups against its own controls: it is the lookup's display.
class TForm1 : public QWidget, public Display {
    Q_OBJECT

  public:
    // A window that queries the compiled-in hosts and keeps pictures beside the executable, or
    // in the user's cache folder when files cannot be created there.
    explicit TForm1(QWidget* parent = nullptr);
    TForm1(HostSettings hosts, QString pictureDir, QWidget* parent = nullptr);
    ~TForm1() override;

    MainWindowState& State() { return state_; }

    // Shows the record in the state's Str, as a lookup's query does.
    void GetTAOBAO();
    // The query button's click handler.
    void Button1Click();
    // The trend chart button's click handler: opens the chart window of the shown record, or
    // brings it to the front.
    void Button2Click();
    // After a lookup: the trend chart button follows whether the latest record display showed
    // price lines, and an open chart window shows its history.
    void ShowTrendOfLatestDisplay();
    // The show handler; runs each time the window is about to come on screen. It is the sponsor
    // gate: when the sponsor site's switch is on, the sponsor window is held modal, and when it
    // ends without a sponsor link opened, the program ends at once with exit code 0.
    virtual void FormShow();
    // Has the show handler take the switch from a read started earlier instead of reading it.
    void UseSponsorSwitchRead(std::shared_ptr<SponsorSwitchRead> read);

    // Showing runs FormShow first, then centres the window on the screen and shows it.
    void setVisible(bool visible) override;

    // The display operations (Unit1Display.cpp).
    QString LinkText() const override;
    void SetLinkText(const QString& text) override;
    void CheckIndicator(ShopIndicator indicator) override;
    bool IsIndicatorChecked(ShopIndicator indicator) const override;
    void UncheckAllIndicators() override;
    void SetTitle(const QString& text) override;
    void SetPriceCaption(const QString& text) override;
    void ClearPriceList() override;
    void AddPriceLine(const QString& line) override;
    // Loads the picture box from a JPEG, PNG, bitmap or GIF file, chosen by its extension.
    // Throws std::runtime_error when the file cannot be read as that type; the box then keeps
    // its picture.
    void LoadPicture(const QString& path) override;
    void ShowMessage(const QString& text) override;

    // Puts the price lines gathered since the last call into the price list. Lookups run through
    // this window's methods do it when they return; tests calling the display directly call it.
    void FlushPriceList();

  private:
    // Throws std::out_of_range for a value that names no indicator.
    QRadioButton* Indicator(ShopIndicator indicator) const;

    std::unique_ptr<Ui::TForm1> ui_;
    QString sponsorHost_;
    std::shared_ptr<SponsorSwitchRead> sponsorSwitchRead_;
    MainWindowState state_;
    std::unique_ptr<PriceLookup> lookup_;
    ShowHandlerHook showHook_;
    bool priceListEmpty_ = true;
    QStringList pendingPriceLines_;
    PriceChartWindow* chartWindow_ = nullptr;  // made on the first click, owned as child
    quint64 trendDisplayShown_ = 0;
};

// The main window, set at start-up.
extern TForm1* Form1;

}  // namespace prixolo
