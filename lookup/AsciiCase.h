#pragma once

#include <QString>

// Case changes that touch only the ASCII letters; every other character stays as it is.
QString AsciiLowerCase(const QString& text);
QString AsciiUpperCase(const QString& text);
