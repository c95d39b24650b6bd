/*
 * GoogleTest finds PrintTo through the namespace of the argument's type, so the Qt overloads are
 * global and the indicator's sits in prixolo.
 */
#pragma once

#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "lookup/ShopIndicator.h"

// Readable values in GoogleTest failure messages.

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    // Quotes make empty or padded items visible; an empty list prints as [].
    for (const QString& item : list) *os << '"' << item.toStdString() << "\" ";
    *os << ']';
}

namespace prixolo {

inline void PrintTo(ShopIndicator indicator, std::ostream* os) {
    *os << "shop indicator " << static_cast<int>(indicator);
}

}  // namespace prixolo
