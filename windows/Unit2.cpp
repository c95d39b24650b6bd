#include "windows/Unit2.h"

#include <utility>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "ui_Unit2.h"
#include "windows/ApplicationEvents.h"
#include "windows/ErrorHandling.h"
#include "windows/SponsorBrowserLoader.h"
#include "windows/Unit1.h"

namespace prixolo {

TForm2* Form2 = nullptr;

namespace {

// Brings the sponsor block to the top of the view, then takes the body's frame, margins and
// scroll bars away. Each step looks the document up afresh. Without the block the first step
// fails and the script stops there, leaving the page as it came. The block's id is the sponsor
// site's own.
const QString SettlePageScript = QStringLiteral(
    "document.getElementById('kakaka').scrollIntoView(true);\n"
    "document.body.setAttribute('scroll', 'no');\n"
    "document.body.style.border = '0';\n"
    "document.body.style.borderStyle = 'none';\n"
    "document.body.style.margin = '0';\n"
    "document.body.style.padding = '0';\n"
    "document.body.style.overflow = 'hidden';\n");

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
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

TForm2::TForm2(QString sponsorHost, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      OpenInUserBrowser([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      ui_(std::make_unique<Ui::TForm2>()),
      sponsorHost_(std::move(sponsorHost)) {
    ui_->setupUi(this);
    UseFormFont(*this);
    setFixedSize(size());
    ui_->Panel1->setBackgroundRole(QPalette::Button);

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
        browser_ = CreateSponsorBrowser(*ui_->WebBrowser1, std::move(events));
    }
    browser_->Navigate(QUrl(QStringLiteral("http://") + sponsorHost_ + u'/'));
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
    return widget == ui_->WebBrowser1 || ui_->WebBrowser1->isAncestorOf(widget);
}

void TForm2::setVisible(bool visible) {
    showHook_.BeforeSetVisible(*this, visible, [this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace prixolo
