#include "lookup/pictures/PictureFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include "lookup/pictures/Picture.h"
#include "lookup/platform/RenameReplacing.h"

namespace prixolo {

void WritePictureFile(const QString& path, const QByteArray& bytes) {
    // Written beside the target and renamed over it, so a failed save leaves the previous picture
    // intact. Not synced to disk: the files only keep the latest download, and on an ordinary
    // disk the sync took longer than the rest of a lookup put together.
    const QFileInfo target(path);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        throw PictureError("cannot create " + path.toStdString() + ": " +
                           file.errorString().toStdString());
    }
    // A temporary file is private to its owner; the pictures are ordinary files.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw PictureError("cannot write " + path.toStdString() + ": " +
                           file.errorString().toStdString());
    }
    // Replaced in one step; QFile::rename would refuse an existing file. Closed first, as
    // Windows moves no file that is open.
    file.close();
    if (!RenameReplacing(file.fileName(), path))
        throw PictureError("cannot replace " + path.toStdString());
    file.setAutoRemove(false);
}

}  // namespace prixolo
