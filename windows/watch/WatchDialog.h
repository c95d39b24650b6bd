#pragma once

// "关注商品": the watch settings of one item, saved to the price service. The dialog closes
// only once the service has taken the change; a refusal or a service that does not answer is
// shown in the dialog, which stays open with what the user typed, and nothing is saved.

#include <memory>
#include <optional>

#include <QDialog>
#include <QPointer>

#include "lookup/watch/WatchTypes.h"

namespace Ui {
class WatchDialog;
}

namespace prixolo::watch {

class WatchServiceClient;

class WatchDialog : public QDialog {
    Q_OBJECT

  public:
    // What the dialog ended with, besides Rejected.
    enum Outcome { Saved = QDialog::Accepted, Removed = QDialog::Accepted + 1 };

    // `existing`: the item's watch when it is watched already; its settings are shown and
    // "取消关注" is offered.
    WatchDialog(WatchServiceClient& client, const QString& link, const QString& title,
                const QString& price, const std::optional<WatchEntry>& existing,
                QWidget* parent = nullptr);
    ~WatchDialog() override;

    // The settings as entered; no value while the entry is not valid.
    std::optional<WatchSettings> EnteredSettings() const;
    // The watch as the service returned it after a save.
    const std::optional<WatchEntry>& SavedWatch() const { return saved_; }

    void reject() override;

  private:
    void Confirm();
    void Unwatch();
    void ShowProblem(const QString& text);
    // A target at or above the current price is taken, with a note that the price is there.
    void ShowTargetNote();
    void SetBusy(bool busy);

    std::unique_ptr<Ui::WatchDialog> ui_;
    QPointer<WatchServiceClient> client_;
    QString link_;
    QString key_;
    QString price_;
    std::optional<WatchEntry> saved_;
    bool busy_ = false;
};

}  // namespace prixolo::watch
