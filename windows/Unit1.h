#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "HostSettings.h"
#include "MainWindowState.h"

class Form1Display;
class PriceLookup;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The main window: the link box, the picture and price boxes, the shop indicators, the query
// button and the status bar carrying the item title. It holds the main window state and runs
// lookups against its own controls, which it offers to the lookup as its display.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // A window that queries the compiled-in hosts and keeps pictures beside the executable.
    explicit TForm1(QWidget* parent = nullptr);
    TForm1(HostSettings hosts, QString pictureDir, QWidget* parent = nullptr);
    ~TForm1() override;

    MainWindowState& State() { return state_; }

    void GetItems();
    void GetTAOBAO();
    // The query button's click handler.
    void Button1Click();
    // The show handler; runs each time the window is about to come on screen. It is the sponsor
    // gate: when the sponsor site's switch is on, the sponsor window is held modal, and when it
    // ends without a sponsor link opened, the program ends at once with exit code 0.
    virtual void FormShow();

    // Showing runs FormShow first, then centres the window on the screen and shows it.
    void setVisible(bool visible) override;

    // The display operations. Shop indicators are numbered 1 to 5.
    QString LinkText() const;
    void SetLinkText(const QString& text);
    void CheckIndicator(int number);
    bool IsIndicatorChecked(int number) const;
    void UncheckAllIndicators();
    void SetTitle(const QString& text);
    void SetPriceCaption(const QString& text);
    void ClearPriceList();
    void AddPriceLine(const QString& line);
    // Puts the price lines gathered since the last call into the price list. Lookups run through
    // this window's methods do it when they return; tests calling the display directly call it.
    void FlushPriceList();
    // Loads the picture box from a JPEG, PNG, bitmap or GIF file, chosen by its extension.
    // Throws std::runtime_error when the file cannot be read as that type; the box then keeps
    // its picture.
    void LoadPicture(const QString& path);
    void ShowMessage(const QString& text);

  private:
    void CentreOnScreen();
    QRadioButton* Indicator(int number) const;

    QString sponsorHost_;
    MainWindowState state_;
    std::unique_ptr<Form1Display> display_;
    std::unique_ptr<PriceLookup> lookup_;
    bool runningShowHandler_ = false;
    bool priceListEmpty_ = true;
    QStringList pendingPriceLines_;

    QLineEdit* LabeledEdit1 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QButtonGroup* Indicators = nullptr;
    QPushButton* Button1 = nullptr;
};

// The main window, set at start-up.
extern TForm1* Form1;
