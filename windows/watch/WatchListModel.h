#pragma once

// The watch list as a table: one row per watched item, in the service's order; sorting and the
// filter are the proxy's (WatchListProxy). Rises are red and falls green, as shoppers here read
// them. A refresh with the same items in the same order changes cells in place, so views keep
// their selection and scroll position.

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QVector>

#include "lookup/watch/WatchTypes.h"

namespace prixolo::watch {

enum WatchColumn {
    kPictureColumn,
    kTitleColumn,
    kShopColumn,
    kPriceColumn,
    kChangeColumn,
    kLowestColumn,
    kTargetColumn,
    kCheckedColumn,
    kStatusColumn,
    kWatchColumnCount
};

class WatchListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Role {
        SortRole = Qt::UserRole + 1,  // numbers and times where the text would sort wrong
        KeyRole,
        LinkRole,
        PictureUrlRole,
    };

    explicit WatchListModel(QObject* parent = nullptr);

    void SetWatches(QVector<WatchEntry> watches);
    // Rows from an answer the service no longer confirms: every cell grey until the next list.
    void SetStale(bool stale);
    bool Stale() const { return stale_; }
    static const QColor& StaleColour();
    const QVector<WatchEntry>& Watches() const { return watches_; }
    // The row of the item with `key`, or -1.
    int RowOf(const QString& key) const;
    // Shown in the picture column of every row whose picture address is `url`.
    void SetPicture(const QString& url, const QPixmap& picture);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The shop's name from the item's key ("jd:100012345678" -> "京东").
    static QString ShopName(const QString& key);
    static const QColor& RiseColour();
    static const QColor& FallColour();

  private:
    QVariant Text(const WatchEntry& watch, int column) const;
    QVariant SortValue(const WatchEntry& watch, int column) const;

    QVector<WatchEntry> watches_;
    QHash<QString, QPixmap> pictures_;
    bool stale_ = false;
};

// "1799.00元 (2025年12月14日)"-style helpers, shared by the window and its tests.
QString DateText(const QDateTime& at);
// "+100.00 (+5.26%)", "-100.00 (-5.00%)", "0.00 (0.00%)"; empty when either price is unknown.
QString ChangeText(const WatchEntry& watch);
// The change since watched in hundredths of a percent, rounded half away from zero, in integers;
// no value when either price is unknown.
std::optional<std::int64_t> ChangeBasisPoints(const WatchEntry& watch);

}  // namespace prixolo::watch
