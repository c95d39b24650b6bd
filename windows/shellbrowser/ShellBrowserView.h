#pragma once

#include <windows.h>

#include <exdisp.h>
#include <oleidl.h>

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include "windows/SponsorBrowser.h"
#include "windows/shellbrowser/LateBound.h"

namespace prixolo {

class BrowserEvents;
class OleSite;

// The sponsor browser on Windows: the system's web browser control (Shell.Explorer.2) hosted
// over plain COM in a native child window. The page's right-button messages are dropped before
// they reach the control's windows, so the page shows no context menu.
class ShellBrowserView : public QWidget, public SponsorBrowser, public QAbstractNativeEventFilter {
    Q_OBJECT

  public:
    // Throws std::runtime_error when the control cannot be created.
    explicit ShellBrowserView(Events events, QWidget* parent = nullptr);
    ~ShellBrowserView() override;

    QWidget& Widget() override { return *this; }
    void Navigate(const QUrl& url) override;
    // Runs the script in the top-level document (the document's window's execScript); the
    // result, when asked for, is always empty.
    void RunJavaScript(const QString& script, const ScriptResult& result) override;
    // The document-complete steps, through the document object model.
    void SettleSponsorPage() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ComPtr<IDispatch> TopDocument() const;

    Events events_;
    ComPtr<IOleObject> control_;
    ComPtr<IWebBrowser2> browser_;
    OleSite* site_ = nullptr;
    BrowserEvents* sink_ = nullptr;
    DWORD adviseCookie_ = 0;
};

}  // namespace prixolo
