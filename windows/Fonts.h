#pragma once

#include <QFont>

class QWidget;

namespace prixolo {

// Makes the Tahoma family usable by name. Debian's fonts-wine package ships it outside the
// folders that fontconfig searches; when fontconfig does not know Tahoma, those files are
// registered with the application. Without them the usual font fallback applies.
void MakeTahomaAvailable();

// The desktop's status-bar font with every property set, so that a status bar given it keeps it
// whatever font its window has.
QFont SystemStatusBarFont();

// Gives the widget and every widget inside it the font. An application style sheet stops fonts
// from passing from a widget to its children, so a window's font is handed down by hand.
void SetFontOnTree(QWidget& top, const QFont& font);

}  // namespace prixolo
