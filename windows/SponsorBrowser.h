#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <QVariant>

class QWidget;

namespace prixolo {

// The sponsor window's embedded web browser, seen without the browser engine's own types, so
// that the engine is loaded only when the sponsor page is really shown.
class SponsorBrowser {
  public:
    // What the browser reports to its window. Each may be left empty.
    struct Events {
        // A page has finished loading (also when it failed to load).
        std::function<void()> DocumentComplete;
        // The page opens a new window (a link with a target, window.open).
        std::function<void()> NewWindow;
        // The address the new window went to first. It is not loaded here.
        std::function<void(const QUrl&)> NewWindowUrl;
    };
    using ScriptResult = std::function<void(const QVariant&)>;

    virtual ~SponsorBrowser() = default;

    // The browser's widget, placed in the parent it was created for.
    virtual QWidget& Widget() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    // Runs a script in the top-level document. The script's value goes to result, when given,
    // once it has run.
    virtual void RunJavaScript(const QString& script, const ScriptResult& result) = 0;
    // What the sponsor window does after each complete document, in the top-level document:
    // the sponsor block "kakaka" scrolled to the top of the view, then the body's "scroll"
    // attribute "no" and its border, border style, margin, padding and overflow taken away.
    // Without the block the page stays as it came.
    virtual void SettleSponsorPage() = 0;
};

}  // namespace prixolo
