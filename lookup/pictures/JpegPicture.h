#pragma once

#include "lookup/pictures/Picture.h"

namespace prixolo {

// A JPEG picture. Only the header is read, to check that the bytes are a JPEG picture of a
// sensible size; saving writes the loaded bytes unchanged.
class JpegPicture : public Picture {
  public:
    void LoadFromBytes(const QByteArray& bytes) override;
    void SaveToFile(const QString& path) const override;

  private:
    QByteArray bytes_;
};

}  // namespace prixolo
