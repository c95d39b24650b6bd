#pragma once

#include "pictures/QtCodecPicture.h"

// A PNG picture, decoded and encoded again as PNG.
class PngPicture : public QtCodecPicture {
  public:
    PngPicture() : QtCodecPicture("png") {}
};
