/*
 * Shows the alert log as rows and columns for a Qt view. The texts are read from the log at the
 * moment the view asks, while ids_ holds the row order the view was last told of. When the log
 * reports a change, the two orders are compared to choose between a repaint and a full reset.
 */
#include "windows/watch/AlertListModel.h"

#include <QFont>

#include "windows/watch/AlertLog.h"
#include "windows/watch/AlertNotices.h"

namespace prixolo::watch {

namespace {

QVector<std::int64_t> IdsOf(const AlertLog* log) {
    QVector<std::int64_t> ids;
    if (log) {
        for (const AlertEntry& alert : log->Alerts()) ids.append(alert.id);
    }
    return ids;
}

}  // namespace

AlertListModel::AlertListModel(AlertLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(&log), ids_(IdsOf(&log)) {
    connect(&log, &AlertLog::Changed, this, [this] {
        // The same ids in the same order mean that no row moved. An alert replaced under its id
        // also ends up here, and the range reported covers every cell: with 3 rows it runs from 0,
        // 0 to 2, 4.
        QVector<std::int64_t> ids = IdsOf(log_);
        if (ids == ids_) {
            // Only read marks changed: the view keeps its selection.
            if (!ids_.isEmpty())
                Q_EMIT dataChanged(index(0, 0), index(ids_.size() - 1, kAlertColumnCount - 1));
            return;
        }
        // New alerts come first and shift every row: the log is shown anew.
        beginResetModel();
        // The row count comes from ids_, so it may change only between the begin and end of the
        // reset.
        ids_ = std::move(ids);
        endResetModel();
    });
}

int AlertListModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows below its cells, so a valid parent gives 0.
    return parent.isValid() ? 0 : ids_.size();
}

int AlertListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kAlertColumnCount;
}

QVariant AlertListModel::data(const QModelIndex& index, int role) const {
    // The row is checked against both lists, since the log can already be shorter than the rows
    // last announced, or be gone altogether.
    if (!log_ || !index.isValid() || index.row() >= ids_.size() ||
        index.row() >= log_->Alerts().size())
        return {};
    const AlertEntry& alert = log_->Alerts()[index.row()];
    const bool read = log_->IsRead(alert.id);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case kAlertTimeColumn:
                    return alert.at.isValid() ? alert.at.toLocalTime().toString(
                                                    QStringLiteral("yyyy年MM月dd日 hh:mm"))
                                              : QString();
                case kAlertItemColumn:
                    // An alert without a title is shown by its key, so the cell is not blank.
                    return alert.title.isEmpty() ? alert.key : alert.title;
                case kAlertKindColumn:
                    return AlertKindText(alert);
                case kAlertPriceColumn:
                    return AlertPriceMove(alert);
                case kAlertReadColumn:
                    return read ? QStringLiteral("已读") : QStringLiteral("未读");
                default:
                    return {};
            }
        case Qt::FontRole:
            // An empty value leaves read rows in the view's own font.
            if (read) return {};
            {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        case Qt::ToolTipRole:
            return index.column() == kAlertItemColumn ? QVariant(alert.title) : QVariant();
        case KeyRole:
            return alert.key;
        case AlertIdRole:
            // QVariant has a constructor for qlonglong, whereas std::int64_t may be another type
            // of the same size on some platforms.
            return static_cast<qlonglong>(alert.id);
        default:
            return {};
    }
}

QVariant AlertListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles keep Qt's defaults, such as the row numbers.
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case kAlertTimeColumn:
            return QStringLiteral("时间");
        case kAlertItemColumn:
            return QStringLiteral("商品");
        case kAlertKindColumn:
            return QStringLiteral("提醒");
        case kAlertPriceColumn:
            return QStringLiteral("价格");
        case kAlertReadColumn:
            return QStringLiteral("状态");
        default:
            return {};
    }
}

}  // namespace prixolo::watch
