#include "windows/ErrorHandling.h"

#include <exception>

#include "windows/MessageBoxes.h"

namespace prixolo {

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + QLatin1Char('.');
}

void HandleCurrentException() noexcept {
    QString message;
    try {
        throw;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("未知错误");
    }
    try {
        ShowErrorBox(ErrorBoxText(message));
    } catch (...) {
        // The error box itself failed (out of memory); there is nothing left to tell the user.
    }
}

}  // namespace prixolo
