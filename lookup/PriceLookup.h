#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>

#include "lookup/Display.h"
#include "lookup/HostSettings.h"
#include "lookup/Limits.h"
#include "lookup/MainWindowState.h"
#include "lookup/QueryReply.h"
#include "lookup/WallClock.h"

namespace prixolo {

// One lookup, from the link in the link box to the shown record, run against a display and the
// main window state. Its parts live in one file each:
//   LookUpLink.cpp          LookUp, BeginLookUp and LookUpLink: the shop rules and the price query
//   ShowRecord.cpp          ShowRecord: the record shown as title, price and price lines
//   ShowProductPicture.cpp  ShowProductPicture: the picture downloaded, saved and shown
//   PriceLookup.cpp         the constructor
class PriceLookup {
  public:
    // pictureDir is where the picture files are written (see PictureFolder); clock is
    // read for the query stamps.
    PriceLookup(MainWindowState& state, Display& display, HostSettings hosts, QString pictureDir,
                FetchLimits limits = FetchLimits(), WallClock clock = SystemWallClock);

    // The query button's work after the indicators were cleared and the link box found non-empty.
    void LookUpLink();
    // Shows the reply as title, price, price lines and picture, then releases the client (http).
    void ShowRecord(const QueryReply& reply);
    // Downloads the picture through the lookup's client (http), recognises its type, saves and
    // shows it. Never throws.
    void ShowProductPicture(const QString& Url);

    // The query button: clears the indicators, then asks for a link or runs LookUpLink.
    void LookUp();
    // The query button's first step: clears the indicators, and when the link box is empty
    // asks for a link and gives false; LookUpLink is what follows a true.
    bool BeginLookUp();

    // For a lookup on a thread of its own: its clients' requests end once cancel is set, and
    // beforeNetwork runs before each request, so that what the display got so far can be shown
    // while the lookup waits.
    void RunInBackground(const std::atomic<bool>* cancel, std::function<void()> beforeNetwork);

  private:
    std::unique_ptr<HttpClient> NewClient() const;
    void BeforeNetwork() const;

    MainWindowState& state_;
    Display& display_;
    HostSettings hosts_;
    QString pictureDir_;
    FetchLimits limits_;
    WallClock clock_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::function<void()> beforeNetwork_;
};

// The query stamp for the local wall-clock time localNow: its seconds since 1970 read as though
// they were UTC, then "839".
QString PriceQueryStamp(const QDateTime& localNow);

}  // namespace prixolo
