#pragma once

#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace prixolo {

// What a modal box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<QMessageBox::StandardButton> buttons;  // in order
    bool closedByKey = false;
    int width = 0;  // of the box, when it came up
};

// While alive, closes every modal window that comes up, after recording it, so that code
// showing a modal box runs on instead of waiting for a user. A box is closed with the given key;
// one that ignores the key is rejected on the next poll (closedByKey then stays false).
class ModalWatcher {
  public:
    explicit ModalWatcher(Qt::Key closeKey = Qt::Key_Return);
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    const std::vector<SeenBox>& Boxes() const { return boxes_; }
    QStringList Texts() const;

  private:
    void Poll();

    Qt::Key closeKey_;
    QTimer timer_;
    QPointer<QWidget> pressed_;  // the box last sent the key, until it is gone
    std::vector<SeenBox> boxes_;
};

}  // namespace prixolo
