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

// The body as text: UTF-8 (mode 1) or code page 936 (mode 2). The charset the server declares
// is deliberately not trusted. Throws before anything is fetched when the mode cannot be read.
std::function<QString(const QByteArray&)> BodyDecoder(int mode) {
    switch (mode) {
        case 1:
            return [](const QByteArray& bytes) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                return QString(utf8.decode(bytes));
            };
        case 2:
            if (!GbkDecodingAvailable())
                throw std::runtime_error("The GBK text encoding is not available");
            return DecodeGbk;
        default:
            throw std::invalid_argument("Unknown text mode " + std::to_string(mode));
    }
}

void ConfigureForPriceService(HttpClient& client, const FetchLimits& limits) {
    // Kept on the client as the price service's client has always been set up, though a GET
    // sends nothing these two options change (see HTTPOption).
    client.HTTPOptions = (client.HTTPOptions | hoKeepOrigProtocol) & ~unsigned{hoForceEncodeParams};
    client.ProtocolVersion = pv1_1;
    client.AllowCookies = true;
    client.HandleRedirects = true;
    client.ConnectTimeout = limits.ConnectTimeout;
    client.ReadTimeout = limits.ReadTimeout;
    client.MaxBodyBytes = limits.MaxRecordBytes;
    client.UserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0; KB974487)";
}

}  // namespace

bool GetUrlText(HttpClient& Client, const QString& Url, int Mode, QString& Result,
                const FetchLimits& Limits) {
    if (Url.isEmpty()) return false;
    try {
        ConfigureForPriceService(Client, Limits);
        const auto decode = BodyDecoder(Mode);
        MemorySink body;
        const int code = Client.Get(Url, body);
        // A lone byte is no record; such bodies are ignored like any other non-200 answer.
        if (code == 200 && body.Bytes().size() > 1) Result = decode(body.Bytes());
        return false;
    } catch (const std::exception& error) {
        // The caller takes the message in place of a body.
        Result = FetchFailureText(error, Url, Limits);
        return true;
    }
}

}  // namespace prixolo
