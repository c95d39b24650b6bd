#pragma once

#include <QString>

#include "Display.h"
#include "FetchLimits.h"
#include "HostSettings.h"
#include "MainWindowState.h"

// One lookup, from the link in the link box to the shown record, run against a display and the
// main window state.
class PriceLookup {
  public:
    // pictureDir is where the picture files are written (the executable's directory).
    PriceLookup(MainWindowState& state, Display& display, HostSettings hosts, QString pictureDir,
                FetchLimits limits = FetchLimits());

    // The query button's work after the indicators were cleared and the link box found non-empty.
    void GetItems();
    // Shows the record in Str, then releases Http and PerlReg.
    void GetTAOBAO();
    // Downloads the picture through Http, recognises its type, saves and shows it. Never throws.
    void ShowProductPicture(const QString& Url);

    // The query button: clears the indicators, then asks for a link or runs GetItems.
    void Button1Click();

    const HostSettings& Hosts() const { return hosts_; }
    const QString& PictureDir() const { return pictureDir_; }
    const FetchLimits& Limits() const { return limits_; }

  private:
    MainWindowState& state_;
    Display& display_;
    HostSettings hosts_;
    QString pictureDir_;
    FetchLimits limits_;
};

// The query stamp: local wall-clock seconds since 1970 read as though they were UTC, then "839".
QString PriceQueryStamp();
