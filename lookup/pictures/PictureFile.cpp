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
    QString written;
    {
        QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX"));
        if (!file.open()) {
            throw PictureError("cannot create " + path.toStdString() + ": " +
                               file.errorString().toStdString());
        }
        // A temporary file is private to its owner; the pictures are ordinary files.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            throw PictureError("cannot write " + path.toStdString() + ": " +
                               file.errorString().toStdString());
        }
        written = file.fileName();
        file.setAutoRemove(false);
        // Let go of here: on Windows the temporary file keeps its handle until then, and a file
        // that is open cannot be moved.
    }
    // Replaced in one step; QFile::rename would refuse an existing file.
    if (!RenameReplacing(written, path)) {
        QFile::remove(written);
        throw PictureError("cannot replace " + path.toStdString());
    }
}

}  // namespace prixolo
