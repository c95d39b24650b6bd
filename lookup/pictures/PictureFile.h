#pragma once

#include <QByteArray>
#include <QString>

namespace prixolo {

// Writes bytes as the whole content of the file at path. The file is replaced only once all bytes
// are written, so a failed save leaves the previous picture intact. Throws PictureError.
void WritePictureFile(const QString& path, const QByteArray& bytes);

}  // namespace prixolo
