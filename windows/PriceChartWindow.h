#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "lookup/PriceHistory.h"
#include "windows/WatchDesk.h"

class QComboBox;
class QImage;
class QLabel;
class QPushButton;

namespace prixolo {

class PriceChartView;

// The window "价格走势图 - <title>": the trend chart of the shown record over the period chosen
// (近30天, 近90天, 近180天 or 全部), the summary line of that period under it (and the price
// service's verdict on the latest cut below that, when the service has one) and a button that
// saves a picture of it all: title, period, chart and lines. Not modal and resizable; Esc closes
// it. It belongs to the main window, which keeps one and shows it again.
class PriceChartWindow : public QWidget {
    Q_OBJECT

  public:
    // Loads the chart module on the first window. Throws std::runtime_error, with a message for
    // the user, when it cannot be loaded.
    explicit PriceChartWindow(QWidget& mainWindow);

    // Shows the record's history; the verdict lines stay away until ShowDeal gives new ones.
    // `title` names the item in the window's title and the saved picture.
    void ShowHistory(const ShownPriceHistory& history, const QString& title = {});
    // The verdict's lines and the chart's marks; a view without lines hides them.
    void ShowDeal(const DealView& deal);
    // Brings the window up centred on the main window, or to the front when it is up already.
    void Present();

    // Saves the picture as a PNG file; false when the file cannot be written.
    bool SaveChartImage(const QString& path);
    // The picture saved: the item's title, the period, the chart and the lines under it.
    QImage ChartPicture();
    // "<title>-价格走势.png", with what cannot be in a file name replaced.
    QString SuggestedImageName() const;
    // Asks the user where to save the picture; empty when the user cancels. A file dialog unless
    // replaced.
    std::function<QString()> ChooseImagePath;

    // The days each period choice shows, in the choice's order; 0: all.
    static constexpr int kPeriodDays[] = {30, 90, 180, 0};

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SaveClicked();
    void ShowPeriod();
    void ShowTitle();

    QWidget& mainWindow_;
    PriceChartView& chart_;
    QLabel* summary_ = nullptr;
    QComboBox* period_ = nullptr;
    QLabel* saveNote_ = nullptr;
    ShownPriceHistory history_;
    QString title_;
    QLabel* deal_ = nullptr;
    QLabel* raisedThenCut_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace prixolo
