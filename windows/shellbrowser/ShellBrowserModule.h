#pragma once

#include <QObject>

#include "windows/SponsorBrowserModule.h"

namespace prixolo {

// The module's entry on Windows: makes sponsor browsers over the system's web browser control.
class ShellBrowserModule : public QObject, public SponsorBrowserModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PRIXOLO_SPONSOR_BROWSER_MODULE_IID)
    Q_INTERFACES(prixolo::SponsorBrowserModule)

  public:
    std::unique_ptr<SponsorBrowser> Create(QWidget& parent, SponsorBrowser::Events events) override;
};

}  // namespace prixolo
