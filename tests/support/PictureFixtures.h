#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>

namespace prixolo {

// Small pictures of each type, made at run time, and broken or oversized variants of them.

// A 7x5 picture whose pixels all differ.
QImage SampleImage();
QByteArray SamplePng();
QByteArray SampleBmp();
QByteArray SampleJpeg();
// Two 6x5 frames over a four-colour global map, the second interlaced, with a loop-forever
// application block, a graphics control block with a delay before each frame and a comment after
// the last one.
QByteArray SampleGif();
// Three 6x5 frames over a four-colour global map: the first two with colour maps of their own,
// the third without.
QByteArray GifWithFrameColours();
// A GIF with one frame of one pixel; the descriptors may claim other sizes. Without colorMap
// neither the screen nor the frame has a colour map.
QByteArray TinyGif(int screenWidth, int screenHeight, int frameWidth, int frameHeight,
                   bool colorMap = true);

// The first size bytes of bytes.
QByteArray Truncated(const QByteArray& bytes, qsizetype size);
// Offset of the JPEG start-of-frame marker (FF C0) in bytes.
qsizetype JpegFrameOffset(const QByteArray& bytes);

// Pictures with valid headers that claim enormous dimensions.
QByteArray PngBomb();        // IHDR 20000x20000, with a correct CRC
QByteArray BmpBomb();        // 30000x30000
QByteArray JpegBomb();       // SOF0 60000x60000
QByteArray GifScreenBomb();  // logical screen 30000x30000
QByteArray GifFrameBomb();   // a 30000x30000 frame on a small screen

// Every frame of a picture in bytes, as 32-bit ARGB.
std::vector<QImage> DecodeFrames(const QByteArray& bytes);

}  // namespace prixolo
