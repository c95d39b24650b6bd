#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace prixolo {

// The bytes cannot be read as a picture of the expected type (or claim a size beyond the picture
// limits), or the picture cannot be written.
class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A downloaded picture of one type: loaded from the bytes as received, saved to a file.
class Picture {
  public:
    virtual ~Picture() = default;

    // Throws PictureError when bytes cannot be read as this type.
    virtual void LoadFromBytes(const QByteArray& bytes) = 0;
    // Throws PictureError when nothing was loaded or the file cannot be written.
    virtual void SaveToFile(const QString& path) const = 0;
};

}  // namespace prixolo
