#pragma once

// The alert log as a table for "提醒记录": time, item, what happened, the price's move, read or
// unread. Unread rows are bold, so they stand out without colour.

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include <cstdint>

namespace prixolo::watch {

class AlertLog;

enum AlertColumn {
    kAlertTimeColumn,
    kAlertItemColumn,
    kAlertKindColumn,
    kAlertPriceColumn,
    kAlertReadColumn,
    kAlertColumnCount
};

class AlertListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Role { KeyRole = Qt::UserRole + 1, AlertIdRole };

    explicit AlertListModel(AlertLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QPointer<AlertLog> log_;
    QVector<std::int64_t> ids_;  // the rows as last announced
};

}  // namespace prixolo::watch
