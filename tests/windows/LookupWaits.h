#pragma once

#include <chrono>

class QPushButton;

namespace prixolo {

class MainWindow;

// A lookup's network work runs off the window's thread, so a click on the query button returns
// before the lookup has been shown. These wait for that, within a bound, spinning the event loop.
inline constexpr std::chrono::milliseconds kLookupBound{20000};

// True once no lookup runs in the window, false when the bound passed first.
bool WaitForLookupEnd(MainWindow& form, std::chrono::milliseconds bound = kLookupBound);

// Clicks the window's query button with the mouse and waits for the lookup's end.
bool ClickLookUpAndWait(MainWindow& form, std::chrono::milliseconds bound = kLookupBound);

}  // namespace prixolo
