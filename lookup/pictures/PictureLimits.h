#pragma once

#include <QtGlobal>

// Pictures come from arbitrary web servers. One that claims enormous dimensions (a decompression
// bomb) is refused before memory for its pixels is asked for.
constexpr qint64 kMaxPicturePixels = 100'000'000;
constexpr qint64 kMaxPictureBytes = qint64{256} * 1024 * 1024;

// Throws PictureError unless width and height are positive and a width x height picture held at
// bytesPerPixel stays within both limits.
void CheckPictureSize(qint64 width, qint64 height, qint64 bytesPerPixel);
