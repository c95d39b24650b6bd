/*
 * Drives a lookup from a test and waits for its end by polling LookupRunning while Qt's event loop
 * runs. ClickLookUpAndWait returns false at once when the window has no Button1.
 */
#include "tests/windows/LookupWaits.h"

#include <QPushButton>
#include <QTest>

#include "windows/MainWindow.h"

namespace prixolo {

bool WaitForLookupEnd(MainWindow& form, std::chrono::milliseconds bound) {
    return QTest::qWaitFor([&form] { return !form.LookupRunning(); },
                           static_cast<int>(bound.count()));
}

bool ClickLookUpAndWait(MainWindow& form, std::chrono::milliseconds bound) {
    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return WaitForLookupEnd(form, bound);
}

}  // namespace prixolo
