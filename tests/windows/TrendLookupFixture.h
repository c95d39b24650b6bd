#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "tests/support/LocalServer.h"
#include "windows/MainWindow.h"

namespace prixolo {

class PriceChartWindow;

// A main window on screen whose lookups a local price service answers with the record of the
// moment. Lookups go through the link box and the query button, as a user's do.
class TrendLookupFixture : public ::testing::Test {
  protected:
    void SetUp() override;

    // Adds the service's other routes before it starts.
    virtual void AddRoutes(httplib::Server& server) { (void)server; }

    // The record text; "{PICTURE}" stands for the URL of a small picture the service serves.
    void SetRecord(const std::string& record);
    void LookUp(const QString& link = QStringLiteral("http://item.jd.com/100012043978.html"));
    void ClickTrendButton();
    // The chart window, once opened.
    PriceChartWindow* ChartWindow() const;

    template <typename Control>
    Control* Find(const char* name) const {
        auto* control = form_->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    LocalServer server_;
    std::string record_;
    // While set, the service holds its answers to queries (for ten seconds at most).
    std::atomic<bool> holdRecord_{false};
    QTemporaryDir pictures_;
    std::unique_ptr<MainWindow> form_;
};

}  // namespace prixolo
