#pragma once

#include <QWebEngineView>

#include "windows/SponsorBrowser.h"

namespace prixolo {

// The sponsor browser over Qt WebEngine. New windows of the page are never loaded here: their
// first address is handed on through Events::NewWindowUrl.
class SponsorWebView : public QWebEngineView, public SponsorBrowser {
    Q_OBJECT

  public:
    explicit SponsorWebView(Events events, QWidget* parent = nullptr);

    QWidget& Widget() override { return *this; }
    void Navigate(const QUrl& url) override;
    void RunJavaScript(const QString& script, const ScriptResult& result) override;
    void SettleSponsorPage() override;

  private:
    Events events_;
};

}  // namespace prixolo
