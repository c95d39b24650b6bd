#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace prixolo {

// Makes the box at least as wide as its title needs, title bar buttons included. Call it once
// the title and buttons are set.
void KeepTitleInView(QMessageBox& box);

// A modal box titled with the application title, showing the text as plain text with one button
// that Enter and Esc both press.
void ShowSingleButtonBox(QMessageBox::Icon icon, QMessageBox::StandardButton button,
                         QWidget* parent, const QString& text);

// A modal message box with the text and one OK button (Enter and Esc close it), titled with the
// application title.
void ShowMessageBox(QWidget* parent, const QString& text);

// The default error box: error icon, one OK button, the application title and the text.
void ShowErrorBox(const QString& text);

}  // namespace prixolo
