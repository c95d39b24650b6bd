#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "LocalServer.h"
#include "ModalWatcher.h"
#include "PrixoloApplication.h"
#include "QtPrinters.h"
#include "Unit1.h"

namespace {

// A main window whose price service is a local server that counts the queries and answers each
// with the body the test chose.
class QueryButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Server().Get("/ext/productLinkSearch",
                             [this](const httplib::Request&, httplib::Response& response) {
                                 ++queries_;
                                 response.set_content(body_, "text/plain; charset=gbk");
                             });
        server_.Start();
        ASSERT_TRUE(pictures_.isValid());
        HostSettings hosts = CompiledHostSettings();
        hosts.PriceServiceHost = QString::fromStdString(server_.Host());
        form_ = std::make_unique<TForm1>(hosts, pictures_.path());
        form_->show();
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        link_ = form_->findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"));
        button_ = form_->findChild<QPushButton*>(QStringLiteral("Button1"));
        ASSERT_NE(link_, nullptr);
        ASSERT_NE(button_, nullptr);
    }

    QRadioButton* Indicator(int number) const {
        return form_->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(number));
    }

    int CheckedIndicator() const {
        for (int number = 1; number <= 5; ++number)
            if (Indicator(number)->isChecked()) return number;
        return 0;
    }

    LocalServer server_;
    std::atomic<int> queries_{0};
    std::string body_ = "{}";
    QTemporaryDir pictures_;
    std::unique_ptr<TForm1> form_;
    QLineEdit* link_ = nullptr;
    QPushButton* button_ = nullptr;
};

TEST_F(QueryButtonTest, ClickWithoutUsableLinkClearsTheIndicatorAndSaysWhy) {
    struct Case {
        QString link;
        QString message;
    };
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("请填写商品链接!")},
        // Spaces are not an empty box: the lookup runs and finds no shop.
        {QStringLiteral("   "), QStringLiteral("链接错误,请检查链接")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        form_->CheckIndicator(3);
        link_->setText(c.link);
        ModalWatcher watcher;
        QTest::mouseClick(button_, Qt::LeftButton);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        const SeenBox& box = watcher.Boxes().front();
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.title, PrixoloApplication::Title());
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
        EXPECT_EQ(CheckedIndicator(), 0);
    }
    EXPECT_EQ(queries_, 0);
}

TEST_F(QueryButtonTest, ShopLinkIsLowerCasedAndItsShopIndicated) {
    link_->setText(QStringLiteral("HTTP://ITEM.JD.COM/1234567.HTML"));
    ModalWatcher watcher;
    QTest::mouseClick(button_, Qt::LeftButton);
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(u'|').toStdString();
    EXPECT_EQ(link_->text(), QStringLiteral("http://item.jd.com/1234567.html"));
    EXPECT_EQ(CheckedIndicator(), 2);
    EXPECT_EQ(queries_, 1);
}

TEST_F(QueryButtonTest, EnterInTheLinkBoxStartsNoLookup) {
    link_->setText(QStringLiteral("http://item.jd.com/1234567.html"));
    link_->setFocus();
    ModalWatcher watcher;
    QTest::keyClick(link_, Qt::Key_Return);
    QTest::keyClick(link_, Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_EQ(queries_, 0);
    EXPECT_EQ(CheckedIndicator(), 0);
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(QueryButtonTest, IndicatorsRefuseMouseAndKeyboard) {
    for (int number = 1; number <= 5; ++number) {
        SCOPED_TRACE(number);
        QRadioButton* indicator = Indicator(number);
        QTest::mouseClick(indicator, Qt::LeftButton);
        indicator->setFocus();
        QTest::keyClick(indicator, Qt::Key_Space);
        EXPECT_FALSE(indicator->isChecked());
        EXPECT_FALSE(indicator->hasFocus());
    }
}

// A conversion error in the record reaches the error box; the window stays as the lookup left
// it and goes on answering the button.
TEST_F(QueryButtonTest, ErrorInTheLookupIsShownAndTheProgramGoesOn) {
    body_ =
        "{\"Title\":\"A\",\"Price\":\"9.50\",\"Prices\":[[abc,9.50]]},\"LargeImageUrl\":\"\",\"x\":"
        "\"\"}";
    link_->setText(QStringLiteral("http://item.jd.com/1234567.html"));
    {
        ModalWatcher watcher;
        QTest::mouseClick(button_, Qt::LeftButton);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        const SeenBox& box = watcher.Boxes().front();
        EXPECT_EQ(box.text, QStringLiteral("'abc' is not a valid integer value."));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, PrixoloApplication::Title());
        EXPECT_EQ(box.buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    EXPECT_EQ(CheckedIndicator(), 2);
    EXPECT_FALSE(form_->State().Http);

    body_ = "{}";
    link_->clear();
    ModalWatcher watcher;
    QTest::mouseClick(button_, Qt::LeftButton);
    EXPECT_EQ(watcher.Texts(), QStringList{QStringLiteral("请填写商品链接!")});
}

}  // namespace
