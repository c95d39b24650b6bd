#pragma once

// The program's HTTP client: the plain libcurl client (lookup/PlainHttpClient.h) with QString
// URLs, and a sink that keeps the body as a QByteArray.

#include <QByteArray>
#include <QString>

#include "lookup/PlainHttpClient.h"

namespace prixolo {

class MemorySink : public ByteSink {
  public:
    bool Write(const char* data, std::size_t size) override;
    const QByteArray& Bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
};

class HttpClient : public PlainHttpClient {
  public:
    using PlainHttpClient::Get;
    // The URL as UTF-8; see PlainHttpClient::Get.
    int Get(const QString& url, ByteSink& sink) { return Get(url.toStdString(), sink); }

    using PlainHttpClient::WireUrl;
    static std::string WireUrl(const QString& url) { return WireUrl(url.toStdString()); }
};

}  // namespace prixolo
