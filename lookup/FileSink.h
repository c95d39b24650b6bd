#pragma once

#include <cstddef>

#include <QFile>
#include <QString>

#include "lookup/HttpClient.h"

namespace prixolo {

// A response body written straight into a file. The file is created, or emptied, when the sink is
// made and closed when it goes.
class FileSink : public ByteSink {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit FileSink(const QString& path);

    bool Write(const char* data, std::size_t size) override;

  private:
    QFile file_;
};

}  // namespace prixolo
