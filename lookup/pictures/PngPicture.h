#pragma once

#include "lookup/pictures/QtCodecPicture.h"

namespace prixolo {

// A PNG picture, decoded and encoded again as PNG.
class PngPicture : public QtCodecPicture {
  public:
    PngPicture() : QtCodecPicture("png") {}
};

}  // namespace prixolo
