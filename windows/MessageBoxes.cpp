#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "PrixoloApplication.h"

namespace {

void RunOkBox(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
    QMessageBox box(icon, PrixoloApplication::Title(), text, QMessageBox::NoButton, parent);
    // Messages carry shop data and exception texts; never read them as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text) {
    RunOkBox(QMessageBox::NoIcon, parent, text);
}

void ShowErrorBox(const QString& text) {
    RunOkBox(QMessageBox::Critical, QApplication::activeWindow(), text);
}
