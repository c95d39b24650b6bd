#include "windows/browser/SponsorWebView.h"

#include <utility>

#include <QMetaObject>
#include <QWebEnginePage>

namespace prixolo {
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

// Stands in for a window the page opens: takes the first address it is sent to, loads nothing
// and goes away.
class NewWindowPage : public QWebEnginePage {
  public:
    NewWindowPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> onUrl,
                  QObject* parent)
        : QWebEnginePage(profile, parent), onUrl_(std::move(onUrl)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && !reported_) {
            reported_ = true;
            if (onUrl_) onUrl_(url);
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void(const QUrl&)> onUrl_;
    bool reported_ = false;
};

class SponsorPage : public QWebEnginePage {
  public:
    SponsorPage(SponsorBrowser::Events events, QObject* parent)
        : QWebEnginePage(parent), events_(std::move(events)) {}

  protected:
    QWebEnginePage* createWindow(WebWindowType) override {
        // Reported once the engine's call has returned, since the window may close in answer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (events_.NewWindow) events_.NewWindow();
            },
            Qt::QueuedConnection);
        // Owned by this page until it has seen its address.
        return new NewWindowPage(profile(), events_.NewWindowUrl, this);
    }

  private:
    SponsorBrowser::Events events_;
};

}  // namespace

SponsorWebView::SponsorWebView(Events events, QWidget* parent)
    : QWebEngineView(parent), events_(std::move(events)) {
    setPage(new SponsorPage(events_, this));
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        if (events_.DocumentComplete) events_.DocumentComplete();
    });
}

void SponsorWebView::Navigate(const QUrl& url) { load(url); }

void SponsorWebView::RunJavaScript(const QString& script, const ScriptResult& result) {
    if (result)
        page()->runJavaScript(script, result);
    else
        page()->runJavaScript(script);
}

void SponsorWebView::SettleSponsorPage() { page()->runJavaScript(SettlePageScript); }

}  // namespace prixolo
