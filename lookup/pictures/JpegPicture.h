#pragma once

#include "pictures/Picture.h"

// A JPEG picture. Only the header is read, to check that the bytes are a JPEG picture of a
// sensible size; saving writes the loaded bytes unchanged.
class JpegPicture : public Picture {
  public:
    void LoadFromBytes(const QByteArray& bytes) override;
    void SaveToFile(const QString& path) const override;

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    QByteArray bytes_;
    int width_ = 0;
    int height_ = 0;
};
