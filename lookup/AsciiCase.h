#pragma once

#include <QString>

namespace prixolo {

// Case changes that touch only the ASCII letters; every other character stays as it is.
QString AsciiLowerCase(const QString& text);
QString AsciiUpperCase(const QString& text);

}  // namespace prixolo
