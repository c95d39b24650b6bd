#include "Unit1.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>

#include "ErrorHandling.h"
#include "Fonts.h"
#include "Form1Display.h"
#include "FormLoader.h"
#include "PriceLookup.h"
#include "SponsorBrowserLoader.h"
#include "SponsorSwitch.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;

namespace {

const QString LayoutResource = QStringLiteral(":/forms/Unit1.ui");
// The layout names the family (Tahoma); its size is 11 pixels, 8 points on a 96 dpi screen.
constexpr int FontPixelSize = 11;

template <typename Control>
Control* FindControl(const QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (!control) throw std::runtime_error(std::string("main window layout lacks ") + name);
    return control;
}

// Ends the process at once with exit code 0, without showing anything more or tearing the
// windows down; the browser engine's helper processes end with their parent.
[[noreturn]] void EndProgram() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(CompiledHostSettings(), QCoreApplication::applicationDirPath(), parent) {}

TForm1::TForm1(HostSettings hosts, QString pictureDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      sponsorHost_(hosts.SponsorHost),
      display_(std::make_unique<Form1Display>(*this)),
      lookup_(std::make_unique<PriceLookup>(state_, *display_, std::move(hosts),
                                            std::move(pictureDir))) {
    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    LoadFormLayout(*this, LayoutResource);
    setFixedSize(size());
    setBackgroundRole(QPalette::Button);
    setAttribute(Qt::WA_StyledBackground);

    LabeledEdit1 = FindControl<QLineEdit>(*this, "LabeledEdit1");
    StatusPanel1 = FindControl<QLabel>(*this, "StatusBar1Panel1");
    Image1 = FindControl<QLabel>(*this, "Image1");
    GroupBox2 = FindControl<QGroupBox>(*this, "GroupBox2");
    Memo1 = FindControl<QPlainTextEdit>(*this, "Memo1");
    // The list is read-only: an undo history would only keep a copy of every line shown.
    Memo1->setUndoRedoEnabled(false);
    Indicators = FindControl<QButtonGroup>(*this, "IndicatorGroup");
    Button1 = FindControl<QPushButton>(*this, "Button1");
    // The status bar keeps the desktop's status-bar font instead of the window's Tahoma.
    SetFontOnTree(*FindControl<QStatusBar>(*this, "StatusBar1"), SystemStatusBarFont());

    for (int number = 1; number <= 5; ++number) {
        const QString name = QStringLiteral("RadioButton%1").arg(number);
        Indicators->setId(FindControl<QRadioButton>(*this, name.toLatin1().constData()), number);
    }

    connect(Button1, &QPushButton::clicked, this,
            [this] { RunHandler([this] { Button1Click(); }); });
}

TForm1::~TForm1() = default;

namespace {

// Shows the price lines a lookup gathered when it returns, also when an error ends it.
class PriceListFlush {
  public:
    explicit PriceListFlush(TForm1& form) : form_(form) {}
    ~PriceListFlush() { form_.FlushPriceList(); }
    PriceListFlush(const PriceListFlush&) = delete;
    PriceListFlush& operator=(const PriceListFlush&) = delete;

  private:
    TForm1& form_;
};

}  // namespace

void TForm1::GetItems() {
    const PriceListFlush flush(*this);
    lookup_->GetItems();
}

void TForm1::GetTAOBAO() {
    const PriceListFlush flush(*this);
    lookup_->GetTAOBAO();
}

void TForm1::Button1Click() {
    const PriceListFlush flush(*this);
    lookup_->Button1Click();
}

void TForm1::FormShow() {
    // Without a sponsor window there is nothing to hold the start-up with.
    if (!Form2) return;
    try {
        if (!ReadSponsorSwitch(sponsorHost_)) return;
        // Without the browser module the sponsor page cannot be shown; the gate stays open.
        if (!SponsorBrowserAvailable()) return;
        Form2->exec();
        if (!state_.Open) EndProgram();
    } catch (...) {
        // A failure anywhere in the gate counts as a switch that is off.
    }
}

void TForm1::setVisible(bool visible) {
    if (visible && !isVisible() && !runningShowHandler_) {
        runningShowHandler_ = true;
        RunHandler([this] { FormShow(); });
        runningShowHandler_ = false;
        CentreOnScreen();
    }
    QWidget::setVisible(visible);
}

void TForm1::CentreOnScreen() {
    if (!isWindow()) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

QRadioButton* TForm1::Indicator(int number) const {
    auto* button = qobject_cast<QRadioButton*>(Indicators->button(number));
    if (!button) throw std::out_of_range("shop indicator " + std::to_string(number));
    return button;
}
