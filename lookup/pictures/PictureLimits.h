#pragma once

#include <QtGlobal>

#include "lookup/Limits.h"

namespace prixolo {

// Throws PictureError unless width and height are positive and a width x height picture held at
// bytesPerPixel stays within kMaxPicturePixels and kMaxPictureBytes.
void CheckPictureSize(qint64 width, qint64 height, qint64 bytesPerPixel);

}  // namespace prixolo
