#pragma once

#include <memory>

#include "lookup/pictures/Picture.h"

struct GifFileType;

namespace prixolo {

// A GIF picture with all its frames and extension blocks, decoded and encoded again as GIF.
class GifPicture : public Picture {
  public:
    GifPicture();
    ~GifPicture() override;
    GifPicture(const GifPicture&) = delete;
    GifPicture& operator=(const GifPicture&) = delete;

    void LoadFromBytes(const QByteArray& bytes) override;
    void SaveToFile(const QString& path) const override;

    int FrameCount() const;

  private:
    struct Closer {
        void operator()(GifFileType* gif) const;
    };
    std::unique_ptr<GifFileType, Closer> gif_;
};

}  // namespace prixolo
