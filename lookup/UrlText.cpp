#include "lookup/UrlText.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <QStringDecoder>

#include "lookup/FetchFailureText.h"
#include "lookup/HttpClient.h"
#include "lookup/platform/GbkText.h"

namespace prixolo {
namespace {

// The body as text. Throws before anything is fetched when the encoding cannot be read.
std::function<QString(const QByteArray&)> BodyDecoder(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return [](const QByteArray& bytes) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                return QString(utf8.decode(bytes));
            };
        case TextEncoding::Gbk:
            if (!GbkDecodingAvailable())
                throw std::runtime_error("The GBK text encoding is not available");
            return DecodeGbk;
    }
    throw std::invalid_argument("Unknown text encoding " +
                                std::to_string(static_cast<int>(encoding)));
}

void ConfigureForPriceService(HttpClient& client, const FetchLimits& limits) {
    // Kept on the client as the price service's client has always been set up, though a GET
    // sends nothing these two options change (see HttpOptionFlag).
    client.Options =
        (client.Options | kHttpKeepOriginalProtocol) & ~unsigned{kHttpForceEncodeParams};
    client.ProtocolVersion = HttpProtocolVersion::Http11;
    client.AllowCookies = true;
    client.HandleRedirects = true;
    client.ConnectTimeout = limits.ConnectTimeout;
    client.ReadTimeout = limits.ReadTimeout;
    client.MaxBodyBytes = limits.MaxRecordBytes;
    client.UserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0; KB974487)";
}

}  // namespace

TextFetch FetchUrlText(HttpClient& client, const QString& url, TextEncoding encoding,
                       QString& result, const FetchLimits& limits) {
    if (url.isEmpty()) return TextFetch::Done;
    try {
        ConfigureForPriceService(client, limits);
        const auto decode = BodyDecoder(encoding);
        MemorySink body;
        const int code = client.Get(url, body);
        // A lone byte is no record; such bodies are ignored like any other non-200 answer.
        if (code == 200 && body.Bytes().size() > 1) result = decode(body.Bytes());
        return TextFetch::Done;
    } catch (const std::exception& error) {
        // The caller takes the message in place of a body.
        result = FetchFailureText(error, url, limits);
        return TextFetch::Failed;
    }
}

}  // namespace prixolo
