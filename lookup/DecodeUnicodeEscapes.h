#pragma once

#include <QString>

namespace prixolo {

// Decodes a title written as \u escapes of hexadecimal character codes. The text is cut at every
// "\u" and each piece is read as one hexadecimal number whose low 16 bits give one UTF-16 code
// unit; a piece that is not purely hexadecimal, or needs more than 32 bits, gives U+0000. Result
// is emptied first. Never throws.
void DecodeUnicodeEscapes(const QString& Text, QString& Result);

}  // namespace prixolo
