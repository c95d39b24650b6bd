#pragma once

// Alerts where the desktop has no tray: a small window of its own in the screen's corner, never
// the main window's title panel, listing every alert told since it opened, whole and word-wrapped,
// with "查看" (the watch list on the latest item) and "关闭". It takes no focus from the window
// the user types in.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace prixolo::watch {

struct TrayNotice;

class AlertPopup : public QWidget {
    Q_OBJECT

  public:
    // Without a parent, so it is a window beside the main window; `near` names its screen.
    explicit AlertPopup(QWidget* near = nullptr);

    static constexpr int kMostLines = 6;

    void Tell(const TrayNotice& notice);
    QString Text() const;

  Q_SIGNALS:
    // "查看": the item of the latest alert told (empty for a summary).
    void ViewAsked(const QString& key);

  private:
    void PlaceInCorner();

    QLabel* text_;
    QPushButton* view_;
    QPushButton* close_;
    QStringList lines_;
    QString latestKey_;
    QPointer<QWidget> near_;
};

}  // namespace prixolo::watch
