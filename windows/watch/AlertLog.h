#pragma once

// The alerts the user can find again ("提醒记录"): the newest alerts the service keeps, whoever
// showed them, each read or unread. Unread until the user picks it in the list, clicks its tray
// message or marks all as read; what was read is kept in the user's settings, so a restart
// forgets nothing. The history is read once from the service, then every alert the watcher's
// fetches bring is added.

#include <cstdint>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

#include "lookup/watch/WatchTypes.h"

namespace prixolo::watch {

class WatchServiceClient;

class AlertLog : public QObject {
    Q_OBJECT

  public:
    explicit AlertLog(WatchServiceClient& client, QObject* parent = nullptr);

    static constexpr int kKept = 200;
    // Pages of history read at most, so a service with very many alerts is not read whole.
    static constexpr int kMostPages = 50;
    static constexpr int kPageSize = 1000;

    // Reads the history from the service once; later calls do nothing.
    void Load();
    void Add(const QVector<AlertEntry>& alerts);

    // Newest first.
    const QVector<AlertEntry>& Alerts() const { return alerts_; }
    bool IsRead(std::int64_t id) const;
    int UnreadCount() const;
    void MarkRead(std::int64_t id);
    void MarkAllRead();

  Q_SIGNALS:
    void Changed();

  private:
    void LoadFrom(std::int64_t after, int pagesLeft, QVector<AlertEntry> gathered);
    void SaveReadState() const;

    QPointer<WatchServiceClient> client_;
    QVector<AlertEntry> alerts_;
    std::int64_t readUpTo_ = 0;   // every alert up to this id is read
    QSet<std::int64_t> readIds_;  // and these after it
    bool loading_ = false;
    bool loaded_ = false;
};

}  // namespace prixolo::watch
