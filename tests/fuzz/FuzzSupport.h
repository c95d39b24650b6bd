#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace prixolo {

// The fuzzer's bytes as a byte array, without copying.
inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(size));
}

// The fuzzer's bytes read as UTF-8, the way the lookup's texts arrive; bytes that are not UTF-8
// become U+FFFD, and four-byte sequences give surrogate pairs.
inline QString Text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Qt's warnings about broken pictures would flood the fuzzer's output.
void SilenceQtMessages();

// A directory of its own for the whole run, removed when the process ends normally.
const QTemporaryDir& RunDirectory();

// Aborts with the message when the condition does not hold, so the fuzzer keeps the input.
void Require(bool condition, const char* what);

}  // namespace prixolo
