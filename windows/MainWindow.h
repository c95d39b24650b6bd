#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "lookup/BackgroundLookup.h"
#include "lookup/Display.h"
#include "lookup/HostSettings.h"
#include "lookup/MainWindowState.h"
#include "windows/WatchDesk.h"
#include "windows/WindowHelpers.h"

namespace Ui {
class MainWindow;
}
class QRadioButton;

namespace prixolo {

class PriceChartWindow;
class PriceLookup;
class TitlePanel;
class SponsorSwitchRead;
class SponsorWindow;
struct QueryReply;

// The main window: the link box, the picture and price boxes, the shop indicators, the query
// button and the status bar carrying the item title. It holds the main window state and runs
// lookups against its own controls: it is the lookup's display.
class MainWindow : public QWidget, public Display {
    Q_OBJECT

  public:
    // A window that queries the compiled-in hosts and keeps pictures beside the executable, or
    // in the user's cache folder when files cannot be created there.
    explicit MainWindow(QWidget* parent = nullptr);
    MainWindow(HostSettings hosts, QString pictureDir, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowState& State() { return state_; }

    // Shows the reply as a lookup's query does.
    void ShowRecord(const QueryReply& reply);
    // The query button's click handler. A link to look up starts a lookup whose network work
    // runs off this thread; the window stays live and shows that it is busy until the lookup has
    // been shown (LookupFinished). No second lookup starts meanwhile.
    void LookUp();
    bool LookupRunning() const { return lookupRunning_; }
    // The trend chart button's click handler: opens the chart window of the shown record, or
    // brings it to the front.
    void OpenTrendChart();
    // After a lookup: the trend chart button follows whether the latest record display showed
    // price lines, and an open chart window shows its history.
    void ShowTrendOfLatestDisplay();
    // The watch button's click handler: the dialog "关注商品" for the shown item.
    void WatchShownItem();
    // The watch list button's click handler: the one window "我的关注", raised when it is up.
    void OpenWatchList();
    // Starts the price service in the background when the launch allows it and nothing answers,
    // then keeps the status bar's service state and the alerts coming. Runs once the window
    // shows; the watch module is loaded here, not at start-up.
    void StartWatchBackground(const ServiceLaunch& launch);
    // The watch list's side, made (and its module loaded) on first use. Throws
    // std::runtime_error, with a message for the user, when the module cannot be loaded.
    WatchDesk& Watches();
    // What the status bar's tool tip says of the price service; empty until it is known.
    QString ServiceState() const { return serviceState_; }

    // The show handler; runs each time the window is about to come on screen. It is the sponsor
    // gate: when the sponsor site's switch is on, the sponsor window is held modal, and when it
    // ends without a sponsor link opened, the program ends at once with exit code 0.
    virtual void RunSponsorGate();
    // The sponsor window the gate holds; without one the gate stays open. A sponsor link opened
    // in it is noted in the state's sponsorLinkOpened. The window must outlive this one or be
    // destroyed first; null detaches it.
    void UseSponsorWindow(SponsorWindow* sponsorWindow);
    // Has the show handler take the switch from a read started earlier instead of reading it.
    void UseSponsorSwitchRead(std::shared_ptr<SponsorSwitchRead> read);

    // Showing runs RunSponsorGate first, then centres the window on the screen and shows it.
    void setVisible(bool visible) override;

    // The display operations (MainWindowDisplay.cpp).
    QString LinkText() const override;
    void SetLinkText(const QString& text) override;
    void CheckIndicator(ShopIndicator indicator) override;
    bool IsIndicatorChecked(ShopIndicator indicator) const override;
    void UncheckAllIndicators() override;
    void SetTitle(const QString& text) override;
    void SetPriceCaption(const QString& text) override;
    void ClearPriceList() override;
    void AddPriceLine(const QString& line) override;
    void AddPriceLines(const QString& lines, int lineCount) override;
    // Loads the picture box from a JPEG, PNG, bitmap or GIF file, chosen by its extension.
    // Throws std::runtime_error when the file cannot be read as that type; the box then keeps
    // its picture.
    void LoadPicture(const QString& path) override;
    void ShowMessage(const QString& text) override;

    // Puts the price lines gathered since the last call into the price list. Lookups run through
    // this window's methods do it when they return; tests calling the display directly call it.
    void FlushPriceList();

  Q_SIGNALS:
    // A lookup started by LookUp has been shown to its end, any message or error box included.
    void LookupFinished();

  protected:
    // Closing the window ends a running lookup's requests, so the program ends at once.
    void closeEvent(QCloseEvent* event) override;

  private:
    void StartBackgroundLookup();
    // Plays the steps that arrived from the running lookup, then its end once it came; a modal
    // box of one step holds the rest until it closes.
    void PlayLookupSteps();
    void FinishLookup(BackgroundLookupEnd end);
    void ShowBusy(bool busy);
    // The title panel's text: the busy note while a lookup runs, else the title.
    void ShowTitlePanel();
    // As FlushPriceList, a long list a piece per turn of the event loop, then `then`.
    void FlushPriceListInPieces(std::function<void()> then);
    void PlaceNextPiece();
    // Puts lines (joined by line feeds, grouped when `grouped`) at the end of the price list.
    void PlaceLines(const QString& lines, int lineCount, bool grouped);
    // After a lookup or a record display, also one an error ended: the gathered price lines go
    // into the list and the trend follows.
    void ShowLookupOutcome();
    // The chart window shows the verdict of the item it shows, once the service gives it.
    void RequestDeal();
    void ShowServiceState(const QString& text);
    // 关注 (Button3) reads "已关注" while the shown item is known to be watched.
    void ShowWatchedState(bool watched);
    // Throws std::out_of_range for a value that names no indicator.
    QRadioButton* Indicator(ShopIndicator indicator) const;

    std::unique_ptr<Ui::MainWindow> ui_;
    QString sponsorHost_;
    QString priceHost_;
    std::shared_ptr<SponsorSwitchRead> sponsorSwitchRead_;
    QPointer<SponsorWindow> sponsorWindow_;
    MainWindowState state_;
    std::unique_ptr<PriceLookup> lookup_;
    ShowHandlerHook showHook_;
    bool priceListEmpty_ = true;
    QString pendingPriceText_;  // the lines not yet placed, joined by line feeds
    int pendingPriceLineCount_ = 0;
    PriceChartWindow* chartWindow_ = nullptr;  // made on the first click, owned as child
    quint64 trendDisplayShown_ = 0;
    QString shownTitle_;
    QString title_;  // the latest title set, whatever the panel shows now
    bool titleSetByLatestDisplay_ = false;
    QString shownLink_;  // the link of the shown record, for its watch
    std::unique_ptr<BackgroundLookup> backgroundLookup_;
    bool lookupRunning_ = false;
    bool busyShown_ = false;
    QString lookedUpLink_;  // the running or latest lookup's link, lower-cased
    QString queuedLink_;    // a link the watch list asked for while a lookup ran
    std::deque<DisplayStep> stepsToPlay_;
    std::optional<BackgroundLookupEnd> endToPlay_;
    bool playingSteps_ = false;
    QWidget* focusBeforeBusy_ = nullptr;
    // A long price list being placed a piece at a time.
    QString piecesText_;
    qsizetype piecesOffset_ = 0;
    int piecesLinesLeft_ = 0;
    bool piecesGrouped_ = false;
    std::function<void()> afterPieces_;
    std::unique_ptr<WatchDesk> watchDesk_;
    TitlePanel* titlePanel_ = nullptr;  // owned by its label
    QString serviceState_;
};

}  // namespace prixolo
