#pragma once

#include <QString>

class QApplication;

namespace prixolo {

// The resource path of the style sheet named name, compared without regard to letter case with
// the file names (less their extension) in the styles folder; empty when there is none.
QString FindStyleSheet(const QString& name);

// Applies the named style to the whole application. When there is no such style, a modal error
// box "Style '<name>' not found" with one Close button is shown and the plain look stays.
bool TrySetStyle(QApplication& application, const QString& name);

}  // namespace prixolo
