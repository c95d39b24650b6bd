#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <QString>

#include "lookup/DisplayScript.h"
#include "lookup/HostSettings.h"
#include "lookup/Limits.h"
#include "lookup/MainWindowState.h"
#include "lookup/WallClock.h"

class QObject;

namespace prixolo {

// What a lookup run by BackgroundLookup changed of the main window state.
struct BackgroundLookupEnd {
    QString id;
    // A query ran and its record was displayed; only then are the reply and history new.
    bool displayed = false;
    QueryReply latestReply;
    ShownPriceHistory shownHistory;
    // What ended the lookup early, for the window's error handling; null when it ran through.
    std::exception_ptr error;
};

// Runs a lookup's work on a thread of its own: the shop rules, the queries, the reading of the
// records and the pictures' download and saving, so the window's thread never waits on the
// network. The lookup works on a DisplayScript; its steps reach the window's thread in order,
// each time before the lookup waits on the network and at its end.
class BackgroundLookup {
  public:
    struct Handlers {
        std::function<void(std::vector<DisplayStep>)> steps;
        // After the last steps.
        std::function<void(BackgroundLookupEnd)> finished;
    };

    BackgroundLookup(HostSettings hosts, QString pictureDir, FetchLimits limits = FetchLimits(),
                     WallClock clock = SystemWallClock);
    // Cancels a lookup still running and waits for its thread, which its requests let go of
    // within a tenth of a second or so.
    ~BackgroundLookup();
    BackgroundLookup(const BackgroundLookup&) = delete;
    BackgroundLookup& operator=(const BackgroundLookup&) = delete;

    // Runs PriceLookup::LookUpLink for the link on a new thread, starting from the state's item
    // identifier and display count. The handlers run on the thread of context, queued; none runs
    // once context is destroyed, and context must outlive this object (its owner, say). Call it
    // only after the previous lookup has finished.
    void Start(const QString& link, const MainWindowState& state, QObject* context,
               Handlers handlers);
    // Ends the running lookup's requests as failed; it still finishes.
    void Cancel() { cancel_ = true; }

  private:
    void Join();

    HostSettings hosts_;
    QString pictureDir_;
    FetchLimits limits_;
    WallClock clock_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace prixolo
