#pragma once

#include "lookup/pictures/QtCodecPicture.h"

namespace prixolo {

// A Windows bitmap, decoded and encoded again as a bitmap.
class BmpPicture : public QtCodecPicture {
  public:
    BmpPicture() : QtCodecPicture("bmp") {}

  protected:
    // Qt's codec fills missing rows of a cut bitmap instead of failing, so the length of the pixel
    // data is checked against the header first.
    void CheckComplete(const QByteArray& bytes, const QSize& size) const override;
};

}  // namespace prixolo
