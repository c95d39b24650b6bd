#include "lookup/FetchFailureText.h"

#include <chrono>

#include <QUrl>

#include "lookup/HttpClient.h"

namespace prixolo {
namespace {

// "host:port", the port also when the URL leaves it to its scheme.
QString Address(const QUrl& url) {
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    const int defaultPort = url.scheme() == u"https" ? 443 : 80;
    return host + u':' + QString::number(url.port(defaultPort));
}

QString Seconds(std::chrono::milliseconds time) {
    return QString::number(static_cast<double>(time.count()) / 1000.0);
}

QString Size(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return QString::number(bytes / kMiB) + u" MB";
    return QString::number(bytes) + QStringLiteral(" 字节");
}

}  // namespace

QString FetchFailureText(const std::exception& error, const QString& url,
                         const FetchLimits& limits) {
    const auto* connection = dynamic_cast<const HttpConnectionError*>(&error);
    if (!connection) return QString::fromUtf8(error.what());
    const QUrl target(url);
    switch (connection->Failure()) {
        case HttpFailure::Resolve:
            return QStringLiteral("找不到价格服务的主机 ") + target.host();
        case HttpFailure::Connect:
            return QStringLiteral("无法连接价格服务 ") + Address(target);
        case HttpFailure::ConnectTimeout:
            return QStringLiteral("无法在") + Seconds(limits.ConnectTimeout) +
                   QStringLiteral("秒内连接价格服务 ") + Address(target);
        case HttpFailure::ReadTimeout:
            return QStringLiteral("价格服务在") + Seconds(limits.ReadTimeout) +
                   QStringLiteral("秒内没有应答");
        case HttpFailure::TotalTimeout:
            return QStringLiteral("价格服务没有在限定的时间内应答完");
        case HttpFailure::TooLarge:
            return QStringLiteral("价格服务的应答超过了") + Size(limits.MaxRecordBytes) +
                   QStringLiteral("的上限");
        case HttpFailure::Cancelled:
            return QStringLiteral("查询已取消");
        case HttpFailure::Other:
            break;
    }
    return QStringLiteral("与价格服务 ") + Address(target) +
           QStringLiteral(" 的连接中断或应答有误");
}

}  // namespace prixolo
