#pragma once

#include <memory>

#include "SponsorBrowser.h"

class QWidget;

// Whether an embedded web browser can be created in this process.
bool SponsorBrowserAvailable();

// Creates the browser inside parent, filling it. The returned object is also a child widget of
// parent; destroying it removes it from there. Throws std::runtime_error when no browser can be
// created.
std::unique_ptr<SponsorBrowser> CreateSponsorBrowser(QWidget& parent,
                                                     SponsorBrowser::Events events);
