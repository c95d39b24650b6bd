#include "pictures/PictureFile.h"

#include <QSaveFile>

#include "pictures/Picture.h"

void WritePictureFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PictureError("cannot create " + path.toStdString() + ": " +
                           file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw PictureError("cannot write " + path.toStdString() + ": " +
                           file.errorString().toStdString());
    }
}
