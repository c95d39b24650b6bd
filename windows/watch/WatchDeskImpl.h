#pragma once

// The watch module's WatchDesk: one client for the price host, the dialog, the one watch list
// window, the service's start, the status line every minute, the alerts in the tray (or in a
// popup of their own where the desktop has no tray) and their log.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>

#include "windows/WatchDesk.h"
#include "windows/watch/AlertPopup.h"

class QAction;
class QSystemTrayIcon;
class QTimer;

namespace prixolo::watch {

class AlertLog;
class AlertWatcher;
class PictureCache;
class ServiceStarter;
class WatchListWindow;
class WatchServiceClient;
struct TrayNotice;

class WatchDeskImpl : public QObject, public WatchDesk {
    Q_OBJECT

  public:
    explicit WatchDeskImpl(const WatchDeskSetup& setup);
    ~WatchDeskImpl() override;

    void OpenWatchDialog(const QString& link, const QString& title, const QString& price) override;
    void OpenWatchList(const QString& selectKey = {}) override;
    void FetchDeal(const QString& link, std::function<void(const DealView&)> done) override;
    void FindWatchState(const QString& link, std::function<void(bool watched)> done) override;
    void StartBackground(const ServiceLaunch& launch) override;
    void FetchAlertsNow(std::function<void()> answered) override;

    // Asks the service for the watch list and shows the answer as the service's state.
    void RefreshServiceState();

    WatchServiceClient& Client() { return *client_; }
    WatchListWindow* ListWindow() const;
    AlertWatcher* Alerts() const { return alerts_; }
    AlertLog& Log() { return *log_; }
    // Without a tray, or before one is made, the alerts go to a popup of their own.
    void ShowNotice(const TrayNotice& notice);
    AlertPopup* Popup() const { return popup_; }
    // The tray's tool tip, which counts the unread alerts.
    QString TrayToolTip() const;

  private:
    void ServiceStartEnded(int outcome, const QString& problem);
    void MakeTray();
    void NoticeClicked();
    void ShowUnreadCount();

    QPointer<QWidget> mainWindow_;
    WatchDeskHooks hooks_;
    QString host_;
    WatchServiceClient* client_;
    PictureCache* pictures_ = nullptr;
    QPointer<WatchListWindow> list_;
    ServiceStarter* starter_ = nullptr;
    AlertWatcher* alerts_ = nullptr;
    AlertLog* log_;
    QPointer<AlertPopup> popup_;
    QAction* alertsAction_ = nullptr;
    QTimer* stateTimer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QString noticeKey_;  // the item of the tray message last shown
    std::int64_t noticeAlert_ = 0;
    bool stateAsked_ = false;
    bool dialogAsked_ = false;
};

}  // namespace prixolo::watch
