#pragma once

#include <QString>

namespace prixolo {

// The default error handling: an exception that escapes an event handler is shown in a modal
// error box and the program goes on.

// The text of the error box for an exception message: a full stop is added unless the message
// is empty or already ends in "." or another character at or below U+002E.
QString ErrorBoxText(const QString& message);

// Shows the exception being handled in the error box. Call only from inside a catch block.
void HandleCurrentException() noexcept;

// Runs an event handler so that no exception unwinds into Qt's frames: one that escapes the
// handler ends it and is shown in the error box.
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        HandleCurrentException();
    }
}

}  // namespace prixolo
