#include "lookup/FileSink.h"

#include <stdexcept>

namespace prixolo {

FileSink::FileSink(const QString& path) : file_(path) {
    // Unbuffered, so that a failed write shows in Write and the request is aborted there.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        throw std::runtime_error("cannot create " + path.toStdString() + ": " +
                                 file_.errorString().toStdString());
    }
}

bool FileSink::Write(const char* data, std::size_t size) {
    const auto wanted = static_cast<qint64>(size);
    return file_.write(data, wanted) == wanted;
}

}  // namespace prixolo
