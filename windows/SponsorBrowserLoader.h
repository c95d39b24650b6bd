#pragma once

#include <memory>

#include "windows/SponsorBrowser.h"

class QWidget;

namespace prixolo {

// Loads the browser module, once per process; later calls give the first answer. The module is
// looked for beside the executable, then where it is installed. Returns whether it loaded.
bool SponsorBrowserAvailable();

// Creates the browser inside parent, filling it. The returned object is also a child widget of
// parent; destroying it removes it from there. Throws std::runtime_error when the browser module
// cannot be loaded.
std::unique_ptr<SponsorBrowser> CreateSponsorBrowser(QWidget& parent,
                                                     SponsorBrowser::Events events);

}  // namespace prixolo
