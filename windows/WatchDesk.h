#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "windows/PriceChartView.h"

class QWidget;

namespace prixolo {

// The verdict on the shown item's latest price cut, as the chart window shows it. No lines: the
// price host has no verdict for the item (no /api/v1/, or the item is not known there).
struct DealView {
    QString summaryLine;        // 历史最低价 ... 降价前7天最低价 ...
    QString raisedThenCutLine;  // empty unless the price was raised before the cut
    std::optional<DealMarks> marks;
    // When the service saw the item out of stock; the record's points do not say.
    std::vector<OutOfStock> outOfStock;
};

// What the watch list's side asks of the main window.
struct WatchDeskHooks {
    // A row of the watch list was chosen: show its link in the link box and look it up.
    std::function<void(const QString& link)> LookUpLink;
    // Whether the price service answers and how many items are watched, for the status bar.
    std::function<void(const QString& text)> ShowServiceState;
    // A failure to tell the user once, as the lookup tells its failures.
    std::function<void(const QString& text)> ReportFailure;
    std::function<void()> ShowMainWindow;
    std::function<void()> Quit;
    // After a watch was saved or removed, so the main window can follow.
    std::function<void()> WatchesChanged;
    // The dialog saved (true) or removed (false) the watch of the item behind `link`.
    std::function<void(const QString& link, bool watched)> WatchStateKnown;
};

struct WatchDeskSetup {
    QWidget* mainWindow = nullptr;  // the dialogs' parent; outlives the desk
    QString host;                   // the price host, "127.0.0.1:18080"
    WatchDeskHooks hooks;
};

// How the price service is started when it does not answer: only when the price host is the
// built-in one and that is this machine, never for another machine.
struct ServiceLaunch {
    QString builtInHost;   // the build's own price host
    QStringList programs;  // candidates in order; the first that exists is run
};

// The main window's side of the price service's watch list: the dialog "关注商品", the window
// "我的关注", the deal verdict for the chart, the alerts and the service's start. It lives in a
// module loaded on first use, so that start-up loads no Qt Network.
class WatchDesk {
  public:
    virtual ~WatchDesk() = default;

    // Asks the service whether the item is watched, then opens the modal dialog over it.
    virtual void OpenWatchDialog(const QString& link, const QString& title,
                                 const QString& price) = 0;
    // Shows the one watch list window, or raises it; selects the item when a key is given.
    virtual void OpenWatchList(const QString& selectKey = {}) = 0;
    // Whether the item behind the link is watched; `done` runs once on the caller's thread, with
    // false also when the service cannot say.
    virtual void FindWatchState(const QString& link, std::function<void(bool watched)> done) = 0;
    // The verdict for the item behind the link; `done` runs once on the caller's thread, with no
    // lines when there is none.
    virtual void FetchDeal(const QString& link, std::function<void(const DealView&)> done) = 0;
    // Starts the service when allowed and it does not answer, then keeps the status and the
    // alerts coming every minute.
    virtual void StartBackground(const ServiceLaunch& launch) = 0;
    // Asks for new alerts now instead of at the next minute (the end-to-end tests cannot wait a
    // minute); `answered` runs once the answer is taken, at once before StartBackground.
    virtual void FetchAlertsNow(std::function<void()> answered) = 0;
};

// The watch module's one entry.
using CreateWatchDeskFunction = WatchDesk* (*)(const WatchDeskSetup& setup);
constexpr const char* kCreateWatchDeskSymbol = "prixolo_create_watch_desk";

}  // namespace prixolo
