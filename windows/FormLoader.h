#pragma once

#include <QString>

class QWidget;

// Builds a window's controls from a Designer layout file (usually a resource). The layout's
// top-level widget lends the window its object name, title and size limits; the font properties
// it sets, over the window's own font, become the font of the window and all its controls; its
// children (controls and button groups) move into the window with their geometry, and the layout's
// tab stops set the focus order. Throws std::runtime_error when the layout cannot be read.
void LoadFormLayout(QWidget& window, const QString& layoutPath);
