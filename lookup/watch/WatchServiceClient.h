#pragma once

// The price service's watch list over /api/v1/, without windows. Requests go through a
// QNetworkAccessManager on the caller's thread: they never block it (a window refreshes its list
// every minute), and PUT and DELETE are needed, which the lookup's blocking GET client lacks.
// Every request is bounded: a whole-transfer time-out and a largest body. Each answer arrives
// once, through the callback, on the caller's thread; none arrives after the client is gone.
//
// A host without /api/v1/ (a 404 that is not JSON, or a 2xx that is not JSON at all) is
// NoWatchApi, not a failure: another service simply has no watch list.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

#include "lookup/watch/WatchTypes.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace prixolo::watch {

enum class ServiceOutcome { Ok, NoWatchApi, Failed };

template <typename T>
struct ServiceResult {
    ServiceOutcome outcome = ServiceOutcome::Failed;
    T value{};
    QString message;     // for Failed: what to tell the user, in Chinese
    int httpStatus = 0;  // 0: no HTTP answer
    bool Ok() const { return outcome == ServiceOutcome::Ok; }
};

class WatchServiceClient : public QObject {
    Q_OBJECT

  public:
    // `host` as the price host setting has it: "127.0.0.1:8080".
    explicit WatchServiceClient(const QString& host, QObject* parent = nullptr);
    ~WatchServiceClient() override;

    // For a service off loopback, which asks for "Authorization: Bearer <token>".
    void SetToken(const QByteArray& token) { token_ = token; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void SetLargestBody(std::size_t bytes) { largestBody_ = bytes; }

    void FetchWatches(std::function<void(ServiceResult<QVector<WatchEntry>>)> done);
    // The watch of the item behind `link` (the product link as shown), or no value when the item
    // is not watched.
    void FindWatch(const QString& link,
                   std::function<void(ServiceResult<std::optional<WatchEntry>>)> done);
    // Adds or changes the watch of the item behind `link`.
    void SaveWatch(const QString& link, const WatchSettings& settings,
                   std::function<void(ServiceResult<WatchEntry>)> done);
    // An item that was not watched (404 with a JSON message) counts as removed.
    void RemoveWatch(const QString& key, std::function<void(ServiceResult<bool>)> done);
    void FetchAlerts(std::int64_t after, int limit,
                     std::function<void(ServiceResult<QVector<AlertEntry>>)> done);
    // Marks the alerts (at most 100) as shown by this program, unless the service's desktop
    // channel or another program showed them first; the ids this call marked. A service older
    // than the claim answers 404 or 405: a failure with that httpStatus.
    void ClaimAlertsShown(const QVector<std::int64_t>& ids,
                          std::function<void(ServiceResult<QVector<std::int64_t>>)> done);
    void FetchItem(const QString& key, std::function<void(ServiceResult<ItemDetail>)> done);
    // The item behind `link` (the product link as shown), watched or not, or no value when the
    // service does not track it.
    void FindItem(const QString& link,
                  std::function<void(ServiceResult<std::optional<ItemDetail>>)> done);

    // A one-time code for pairing the browser helper with the service.
    void FetchPairingCode(std::function<void(ServiceResult<PairingCode>)> done);

    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};
    static constexpr std::size_t kDefaultLargestBody = 16 * 1024 * 1024;

  private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QString failure;  // set when there is no usable HTTP answer
    };
    using AnswerHandler = std::function<void(const Answer&)>;

    QUrl ApiUrl(const QString& path) const;
    // ApiUrl with ?link=, the link encoded whole so that its own "?", "&" and "=" stay inside the
    // one value.
    QUrl ApiUrlForLink(const QString& path, const QString& link) const;
    void Send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
              AnswerHandler handler);

    QNetworkAccessManager* network_;
    QString host_;
    QByteArray token_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    std::size_t largestBody_ = kDefaultLargestBody;
};

}  // namespace prixolo::watch
