#pragma once

// "我的关注": the watch list in a table, filtered and sorted, refreshed every minute while it
// is open. Refreshes keep the selected item and the scroll position; a service that does not
// answer is told in the status line below the table, never in a message box. Size and column
// widths are kept in the user's settings; without remembered widths the columns fit the texts
// of the first rows shown, and the window grows to show them, as far as the screen allows.

#include <chrono>
#include <functional>

#include <QPointer>
#include <QWidget>

#include "lookup/watch/WatchTypes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace prixolo::watch {

class AlertListModel;
class AlertLog;
class PictureCache;
class WatchListModel;
class WatchListProxy;
class WatchServiceClient;

class WatchListWindow : public QWidget {
    Q_OBJECT

  public:
    // With an alert log, the window shows "提醒记录" below the list.
    explicit WatchListWindow(WatchServiceClient& client, PictureCache* pictures = nullptr,
                             AlertLog* alerts = nullptr, QWidget* parent = nullptr);
    ~WatchListWindow() override;

    static constexpr std::chrono::minutes kRefreshInterval{1};

    // Asks the service for the list now.
    void Refresh();
    // Selects the item's row (once the list has it) and shows it.
    void SelectItem(const QString& key);
    // Writes the table as shown to `path`; returns what went wrong, or an empty string.
    QString ExportCsv(const QString& path) const;
    // Asks whether to unwatch; a message box unless replaced (the tests answer it).
    std::function<bool(const WatchEntry&)> AskToUnwatch;

    WatchListModel& Model() { return *model_; }
    QTableView& Table() { return *table_; }
    // The alert list, when the window has an alert log.
    QTableView* AlertTable() const { return alertTable_; }

  Q_SIGNALS:
    // The user chose a row (double-click or Enter): the main window looks its link up.
    void LinkChosen(const QString& link);
    // A watch was changed or removed from this window.
    void WatchesChanged();
    // The service's answer to a refresh is shown (the list, or the status line saying why not).
    void Refreshed();
    // What that answer says of the service, in the words of the main window's status tool tip.
    void ServiceStateSeen(const QString& text);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowWatches(QVector<WatchEntry> watches);
    void ShowStatus(const QString& text);
    void ShowFilterCount();
    void KeepChangeColumnWhole();
    bool ConfirmRemoval(const WatchEntry& watch);
    void ShowMenu(const QPoint& position);
    void ChooseRow(const QModelIndex& index);
    void EditWatch(const WatchEntry& watch);
    void RemoveWatch(const WatchEntry& watch);
    void AskForExport();
    // Asks the service for a one-time code for the browser helper and shows it.
    void ShowPairingCode();
    const WatchEntry* WatchAt(const QModelIndex& proxyIndex) const;
    QString CurrentKey() const;
    void SaveLayout() const;
    void RestoreLayout();
    void FitColumnsToTexts();
    QWidget* MakeAlertPanel();
    void ShowUnreadCount();
    void ChooseAlert(const QModelIndex& index);

    QPointer<WatchServiceClient> client_;
    QPointer<PictureCache> pictures_;
    WatchListModel* model_;
    WatchListProxy* proxy_;
    QLineEdit* filter_;
    QPushButton* export_;
    QTableView* table_;
    QLabel* status_;
    QLabel* footer_;
    QPushButton* retry_;
    AlertListModel* alertModel_ = nullptr;
    QTableView* alertTable_ = nullptr;
    QLabel* alertHeading_ = nullptr;
    QTimer* refreshTimer_;
    QPointer<AlertLog> alerts_;
    QString pendingSelection_;
    bool refreshing_ = false;
    bool columnsToFit_ = false;  // no widths remembered or set by the user yet
};

}  // namespace prixolo::watch
