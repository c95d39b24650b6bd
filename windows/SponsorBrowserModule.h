#pragma once

#include <memory>

#include <QObject>

#include "windows/SponsorBrowser.h"

class QWidget;

namespace prixolo {

// What the separately loaded browser module offers: browsers for the sponsor window.
class SponsorBrowserModule {
  public:
    virtual ~SponsorBrowserModule() = default;

    // Creates a browser inside parent, filling it. The browser is also a child widget of
    // parent; destroying it removes it from there.
    virtual std::unique_ptr<SponsorBrowser> Create(QWidget& parent,
                                                   SponsorBrowser::Events events) = 0;
};

}  // namespace prixolo

#define PRIXOLO_SPONSOR_BROWSER_MODULE_IID "org.prixolo.SponsorBrowserModule/1.0"
Q_DECLARE_INTERFACE(prixolo::SponsorBrowserModule, PRIXOLO_SPONSOR_BROWSER_MODULE_IID)
