/*
 * Keeps the newest alerts and remembers which of them were read. Load fetches the service's alerts
 * page by page and hands them to Add, which merges them by id, sorts them newest first, cuts the
 * list and announces the change. An alert counts as read when its id is at or below one mark or is
 * in a set of single ids; both are stored in the settings after each change. The other methods
 * rely on the newest-first order.
 */
#include "windows/watch/AlertLog.h"

#include <algorithm>

#include <QSettings>
#include <QStringList>

#include "lookup/watch/WatchServiceClient.h"

namespace prixolo::watch {
namespace {

const QString kReadUpToKey = QStringLiteral("Alerts/readUpTo");
const QString kReadIdsKey = QStringLiteral("Alerts/readIds");
const QString kLastSeenKey = QStringLiteral("Alerts/lastSeenId");

}  // namespace

AlertLog::AlertLog(WatchServiceClient& client, QObject* parent)
    : QObject(parent), client_(&client) {
    QSettings settings;
    // Before the list existed, the alerts the program had taken were as good as read.
    readUpTo_ = settings.contains(kReadUpToKey) ? settings.value(kReadUpToKey).toLongLong()
                                                : settings.value(kLastSeenKey, 0).toLongLong();
    for (const QString& id : settings.value(kReadIdsKey).toStringList())
        readIds_.insert(id.toLongLong());
}

void AlertLog::Load() {
    // Only one load runs at a time, and none after one has succeeded. A failed load leaves loaded_
    // false, so a later call starts again from the first page.
    if (loading_ || loaded_ || !client_) return;
    loading_ = true;
    LoadFrom(0, kMostPages, {});
}

// Fetches the alerts after the given id and calls itself for the next page, carrying along what
// was gathered. pagesLeft counts the page being fetched, so 1 means no further one.
void AlertLog::LoadFrom(std::int64_t after, int pagesLeft, QVector<AlertEntry> gathered) {
    client_->FetchAlerts(after, kPageSize,
                         [self = QPointer<AlertLog>(this), pagesLeft,
                          gathered = std::move(gathered)](auto result) mutable {
                             // The log may have been destroyed before the answer came.
                             if (!self) return;
                             if (!result.Ok()) {
                                 // Tried again with the next fetch's Load; what the watcher brings
                                 // is kept meanwhile.
                                 self->loading_ = false;
                                 self->Add(gathered);
                                 return;
                             }
                             std::int64_t last = 0;
                             for (const AlertEntry& alert : result.value)
                                 last = std::max(last, alert.id);
                             gathered += result.value;
                             // Later pages are added at the end, so the surplus is taken from the
                             // front: if 200 were kept and 250 gathered, the first 50 would go.
                             if (gathered.size() > kKept)
                                 gathered.remove(0, gathered.size() - kKept);
                             // A page that is not full is the last one. Without an id above 0
                             // there is no place to go on from, and the same page would be fetched
                             // again.
                             if (result.value.size() >= kPageSize && pagesLeft > 1 && last > 0) {
                                 self->LoadFrom(last, pagesLeft - 1, std::move(gathered));
                                 return;
                             }
                             // Both flags are set before Add, so that whoever answers its Changed
                             // signal finds the load finished.
                             self->loading_ = false;
                             self->loaded_ = true;
                             self->Add(gathered);
                         });
}

void AlertLog::Add(const QVector<AlertEntry>& alerts) {
    bool changed = false;
    for (const AlertEntry& alert : alerts) {
        // An id already listed is replaced, not added twice, so the watcher and a load may bring
        // the same alert. Within one batch the later copy wins.
        const auto same = std::find_if(alerts_.begin(), alerts_.end(),
                                       [&](const AlertEntry& kept) { return kept.id == alert.id; });
        if (same != alerts_.end()) {
            *same = alert;
        } else {
            alerts_.append(alert);
        }
        changed = true;
    }
    if (!changed) return;
    std::sort(alerts_.begin(), alerts_.end(),
              [](const AlertEntry& a, const AlertEntry& b) { return a.id > b.id; });
    // The list is sorted newest first by now, so the cut removes the oldest.
    if (alerts_.size() > kKept) alerts_.resize(kKept);
    Q_EMIT Changed();
}

// With the mark at 40 and 43 in the set, 40 and 43 are read while 41 and 42 are not.
bool AlertLog::IsRead(std::int64_t id) const { return id <= readUpTo_ || readIds_.contains(id); }

int AlertLog::UnreadCount() const {
    return static_cast<int>(std::count_if(alerts_.cbegin(), alerts_.cend(),
                                          [this](const AlertEntry& a) { return !IsRead(a.id); }));
}

void AlertLog::MarkRead(std::int64_t id) {
    if (id <= 0 || IsRead(id)) return;
    readIds_.insert(id);
    SaveReadState();
    Q_EMIT Changed();
}

void AlertLog::MarkAllRead() {
    if (alerts_.isEmpty() || UnreadCount() == 0) return;
    // The front has the highest id listed: with alerts 50, 48 and 45 the mark moves to 50, and the
    // single ids up to it are no longer needed. The maximum keeps the mark from moving back.
    readUpTo_ = std::max(readUpTo_, alerts_.front().id);
    readIds_.clear();
    SaveReadState();
    Q_EMIT Changed();
}

void AlertLog::SaveReadState() const {
    QSettings settings;
    settings.setValue(kReadUpToKey, static_cast<qlonglong>(readUpTo_));
    // An id older than every alert kept can never be listed again.
    const std::int64_t oldestKept = alerts_.isEmpty() ? 0 : alerts_.back().id;
    QStringList ids;
    // With the mark at 40 and 42 the oldest alert kept, only 43 is stored out of 39, 41 and 43.
    // This keeps the stored list short; the set in memory is left as it is.
    for (const std::int64_t id : readIds_) {
        if (id > readUpTo_ && id >= oldestKept) ids.append(QString::number(id));
    }
    settings.setValue(kReadIdsKey, ids);
}

}  // namespace prixolo::watch
