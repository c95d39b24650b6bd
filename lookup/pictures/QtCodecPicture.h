#pragma once

#include <utility>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "lookup/pictures/Picture.h"

namespace prixolo {

// A picture decoded on loading and encoded again on saving by Qt's image codec for one format.
class QtCodecPicture : public Picture {
  public:
    void LoadFromBytes(const QByteArray& bytes) override;
    void SaveToFile(const QString& path) const override;

  protected:
    // format is Qt's name of the codec, such as "png".
    explicit QtCodecPicture(QByteArray format) : format_(std::move(format)) {}

    // Called once the header has been read and the size found within the limits, before the
    // pixels are decoded; throws PictureError when the bytes cannot hold the whole picture.
    virtual void CheckComplete(const QByteArray& bytes, const QSize& size) const;

  private:
    QByteArray format_;
    QImage image_;
};

}  // namespace prixolo
