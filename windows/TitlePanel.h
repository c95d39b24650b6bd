#pragma once

#include <QObject>
#include <QString>

class QAction;
class QEvent;
class QLabel;

namespace prixolo {

// The status bar's title panel as the reader meets it: a title too long for the panel ends in "…"
// instead of being cut off mid-character, the whole title is the panel's tool tip (while there is
// none, the status bar's, say the price service's state), and its context menu copies the title
// ("复制商品名称"). The label keeps the whole text, which is what screen readers read.
class TitlePanel : public QObject {
    Q_OBJECT

  public:
    explicit TitlePanel(QLabel& label);

    // The title of the shown record; empty when none is shown.
    void SetTitle(const QString& title);
    // The tool tip while there is no title.
    void SetToolTipWithoutTitle(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateToolTip();
    // Paints the text cut to the panel with "…"; false when it fits, for the label to paint.
    bool PaintElided();

    QLabel& label_;
    QString title_;
    QString toolTipWithoutTitle_;
    QAction* copy_ = nullptr;
};

}  // namespace prixolo
