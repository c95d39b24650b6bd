#pragma once

// Fetches the alerts raised since the last one seen, every minute while the program runs, and
// hands them on as tray notices one at a time, a gap apart. The last alert seen is kept in the
// user's settings as soon as its alerts are taken, so no alert is shown twice, not even across
// runs; a fetch that fails is simply tried again a minute later. The service's own desktop
// notifications may show the same alerts: the program shows only those it claims from the
// service, skips those already shown, and shows them all when the claim fails (a service
// without it), rather than drop any.
//
// An alert another showed moments ago may still come back unshown: the service's desktop channel
// claims an alert before its notification goes out and gives the claim back when that fails. So
// the last alert seen stops before such an alert until it is kSettleTime old; the alerts after it
// are asked for again, and the service's claim (or this watcher's own memory) keeps any from
// being shown twice.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QTimer>

#include "lookup/watch/WatchServiceClient.h"
#include "windows/watch/AlertNotices.h"

namespace prixolo::watch {

class AlertWatcher : public QObject {
    Q_OBJECT

  public:
    using ShowNotice = std::function<void(const TrayNotice&)>;
    // Every alert each fetch brought, shown by anyone or not, oldest first.
    using SeenAlerts = std::function<void(const QVector<AlertEntry>&)>;

    AlertWatcher(WatchServiceClient& client, ShowNotice show, QObject* parent = nullptr);
    void OnSeen(SeenAlerts seen) { seen_ = std::move(seen); }

    static constexpr std::chrono::minutes kPollInterval{1};
    static constexpr std::chrono::seconds kDefaultGap{6};
    static constexpr int kLargestFetch = 100;
    // Longer than the desktop channel's bounded attempt to show an alert.
    static constexpr std::chrono::minutes kSettleTime{5};

    // Polls now and then every kPollInterval.
    void Start();
    // Asks the service once for new alerts; `answered` runs once the answer is taken (the claim
    // answered too), or the fetch failed. While a fetch is under way no second one starts:
    // `answered` waits for it.
    void Poll(std::function<void()> answered = {});
    // The time between two notices.
    void SetGap(std::chrono::milliseconds gap) { gap_.setInterval(gap); }

    std::int64_t LastSeen() const;

  private:
    void Take(const QVector<AlertEntry>& alerts);
    // The alerts the claim got, or all of them when it failed.
    void ShowClaimed(const QVector<AlertEntry>& unshown,
                     const ServiceResult<QVector<std::int64_t>>& claim);
    void Show(const QVector<AlertEntry>& alerts);
    void ShowNext();
    void FinishPoll();

    QPointer<WatchServiceClient> client_;
    ShowNotice show_;
    QTimer poll_;
    QTimer gap_;
    SeenAlerts seen_;
    QQueue<TrayNotice> waiting_;
    QSet<std::int64_t> shownHere_;  // claimed or shown by this watcher
    std::vector<std::function<void()>> answered_;
    std::int64_t lastSeen_ = 0;
    bool polling_ = false;
};

}  // namespace prixolo::watch
