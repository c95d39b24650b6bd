/*
 * Creates the browser view and places it in the parent's layout, making a layout without margins
 * when there is none.
 */
#include "windows/shellbrowser/ShellBrowserModule.h"

#include <utility>

#include <QVBoxLayout>
#include <QWidget>

#include "windows/shellbrowser/ShellBrowserView.h"

namespace prixolo {

std::unique_ptr<SponsorBrowser> ShellBrowserModule::Create(QWidget& parent,
                                                           SponsorBrowser::Events events) {
    auto browser = std::make_unique<ShellBrowserView>(std::move(events));
    QLayout* layout = parent.layout();
    if (!layout) {
        layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The layout makes the parent the view's Qt parent too, yet the returned pointer owns the
    // view: it must be destroyed before the parent, or both would delete it.
    layout->addWidget(browser.get());
    return browser;
}

}  // namespace prixolo
