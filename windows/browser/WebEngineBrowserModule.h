#pragma once

#include <QObject>

#include "SponsorBrowserModule.h"

// The module's entry: makes sponsor browsers over Qt WebEngine.
class WebEngineBrowserModule : public QObject, public SponsorBrowserModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SponsorBrowserModule_iid)
    Q_INTERFACES(SponsorBrowserModule)

  public:
    std::unique_ptr<SponsorBrowser> Create(QWidget& parent, SponsorBrowser::Events events) override;
};
