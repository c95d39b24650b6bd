#pragma once

#include <QString>

namespace prixolo {

// The scheme and address a shop link begins with: "http://" + hostAndPath or "https://" +
// hostAndPath, whichever the link starts with exactly; empty when it starts with neither. Links
// copied from the shops today are secure, older ones are not; both name the same item.
QString SchemePrefix(const QString& link, const QString& hostAndPath);

}  // namespace prixolo
