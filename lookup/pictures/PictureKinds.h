#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "lookup/pictures/Picture.h"

namespace prixolo {

// A picture type recognised by the first two bytes of a download.
struct PictureKind {
    const char* signature;  // the first two bytes as four upper-case hexadecimal digits
    const char* fileName;   // the file the picture is saved as
    std::unique_ptr<Picture> (*make)();
};

// The first two bytes of bytes as four upper-case hexadecimal digits. Fewer than two bytes give
// fewer digits, which match no kind.
QString PictureSignature(const QByteArray& bytes);

// The kind whose signature equals signature, tested in a fixed order; nullptr when none does.
const PictureKind* FindPictureKind(const QString& signature);

}  // namespace prixolo
