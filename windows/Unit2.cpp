#include "Unit2.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "ApplicationEvents.h"
#include "ErrorHandling.h"
#include "FormLoader.h"
#include "HostSettings.h"
#include "SponsorBrowserLoader.h"
#include "Unit1.h"

TForm2* Form2 = nullptr;

namespace {

const QString LayoutResource = QStringLiteral(":/forms/Unit2.ui");
// Tahoma at 11 pixels, which is 8 points on a 96 dpi screen.
constexpr int FontPixelSize = 11;

// Brings the sponsor block to the top of the view, then takes the body's frame, margins and
// scroll bars away. Each step looks the document up afresh. Without the block the first step
// fails and the script stops there, leaving the page as it came.
const QString SettlePageScript = QStringLiteral(
    "document.getElementById('kakaka').scrollIntoView(true);\n"
    "document.body.setAttribute('scroll', 'no');\n"
    "document.body.style.border = '0';\n"
    "document.body.style.borderStyle = 'none';\n"
    "document.body.style.margin = '0';\n"
    "document.body.style.padding = '0';\n"
    "document.body.style.overflow = 'hidden';\n");

template <typename Control>
Control* FindControl(const QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (!control) throw std::runtime_error(std::string("sponsor window layout lacks ") + name);
    return control;
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsRightButtonEvent(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
        case QEvent::ContextMenu:
            // The menu key on the keyboard still opens the page's menu.
            return static_cast<const QContextMenuEvent&>(event).reason() ==
                   QContextMenuEvent::Mouse;
        default:
            return false;
    }
}

}  // namespace

TForm2::TForm2(QWidget* parent) : TForm2(CompiledHostSettings().SponsorHost, parent) {}

TForm2::TForm2(QString sponsorHost, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      OpenInUserBrowser([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      sponsorHost_(std::move(sponsorHost)) {
    LoadFormLayout(*this, LayoutResource);

    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    setFixedSize(size());

    WebBrowser1 = FindControl<QWidget>(*this, "WebBrowser1");
    Panel1 = FindControl<QLabel>(*this, "Panel1");
    Panel1->setBackgroundRole(QPalette::Button);

    ApplicationEvents1 =
        std::make_unique<ApplicationEvents>([this](QObject* target, QEvent* event) {
            return ApplicationEvents1Message(target, event);
        });
}

TForm2::~TForm2() = default;

void TForm2::FormShow() {
    if (!browser_) {
        SponsorBrowser::Events events;
        events.DocumentComplete = [this] { RunHandler([this] { WebBrowser1DocumentComplete(); }); };
        events.NewWindow = [this] { RunHandler([this] { WebBrowser1NewWindow3(); }); };
        events.NewWindowUrl = [this](const QUrl& url) {
            RunHandler([this, &url] { OpenNewWindowUrl(url); });
        };
        browser_ = CreateSponsorBrowser(*WebBrowser1, std::move(events));
    }
    browser_->Navigate(QUrl(QStringLiteral("http://") + sponsorHost_ + QStringLiteral("/")));
}

void TForm2::WebBrowser1DocumentComplete() {
    if (browser_) browser_->RunJavaScript(SettlePageScript, {});
}

void TForm2::WebBrowser1NewWindow3() {
    if (Form1) Form1->State().Open = true;
    close();
}

void TForm2::OpenNewWindowUrl(const QUrl& url) {
    // A page must not make the program start whatever handles other kinds of address.
    if (IsWebAddress(url) && OpenInUserBrowser) OpenInUserBrowser(url);
}

bool TForm2::ApplicationEvents1Message(QObject* target, QEvent* event) {
    return event && IsRightButtonEvent(*event) && IsInBrowser(target);
}

bool TForm2::IsInBrowser(QObject* target) const {
    if (!target || !target->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(target);
    // The engine draws and takes input in child widgets of its view.
    return widget == WebBrowser1 || WebBrowser1->isAncestorOf(widget);
}

void TForm2::setVisible(bool visible) {
    if (visible && !isVisible()) {
        RunHandler([this] { FormShow(); });
        CentreOnScreen();
    }
    QDialog::setVisible(visible);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}
