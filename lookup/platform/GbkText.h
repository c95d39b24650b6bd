#pragma once

#include <QByteArray>
#include <QString>

namespace prixolo {

// Code page 936 (GBK), the price service's text, to UTF-16. Linux has it from Qt's ICU
// converter; Qt on Windows has no ICU, so there the system's own code page 936 decodes it, read
// pair by pair so that broken bytes come out as ICU gives them: a lead byte before a byte that
// cannot follow it becomes U+FFFD and the second byte is read again; a lead byte at the very
// end is dropped.
QString DecodeGbk(const QByteArray& bytes);

// Whether this system can decode GBK at all (Qt built without ICU on Linux cannot).
bool GbkDecodingAvailable();

}  // namespace prixolo
