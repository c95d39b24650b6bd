#include <memory>

#include <QDir>
#include <QFile>

#include "lookup/FileSink.h"
#include "lookup/PriceLookup.h"
#include "lookup/pictures/PictureKinds.h"

namespace prixolo {

void PriceLookup::ShowProductPicture(const QString& Url) {
    // Every failure is dropped here: the picture box keeps what it showed and nothing is reported.
    try {
        if (!state_.http) return;
        // A picture may be larger than a record, but not without end.
        state_.http->MaxBodyBytes = limits_.MaxPictureBytes;
        const QDir dir(pictureDir_);
        const QString downloadPath = dir.filePath(QStringLiteral("pic.x"));
        BeforeNetwork();
        {
            FileSink sink(downloadPath);
            state_.http->Get(Url, sink);
        }

        QFile download(downloadPath);
        if (!download.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = download.readAll();
        download.close();

        const PictureKind* kind = FindPictureKind(PictureSignature(bytes));
        if (!kind) return;
        const std::unique_ptr<Picture> picture = kind->make();
        picture->LoadFromBytes(bytes);
        const QString savedPath = dir.filePath(QString::fromLatin1(kind->fileName));
        picture->SaveToFile(savedPath);
        display_.LoadPicture(savedPath);
    } catch (...) {
    }
}

}  // namespace prixolo
