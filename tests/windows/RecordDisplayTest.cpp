// A whole lookup through the main window: a local price service answers with a real-looking
// record whose picture it also serves, and the window shows what a user should see.
#include <gtest/gtest.h>

#include <string>

#include <QBuffer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/HostSettingsBuilder.h"
#include "tests/support/LocalServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/windows/LookupWaits.h"
#include "tests/windows/ModalWatcher.h"
#include "windows/MainWindow.h"

namespace prixolo {
namespace {

QByteArray PngOf(const QColor& colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class RecordDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pictures_.isValid());
        server_.Server().Get("/ext/productLinkSearch",
                             [this](const httplib::Request&, httplib::Response& response) {
                                 response.set_content(record_, "application/json");
                             });
        const QByteArray png = PngOf(Qt::darkGreen);
        server_.Server().Get("/img/item.png",
                             [png](const httplib::Request&, httplib::Response& response) {
                                 response.set_content(png.toStdString(), "image/png");
                             });
        server_.Start();
        record_ =
            R"({"Title":"\u5c0f\u7c73\u624b\u673a","Price":"1999.00","Prices":[[1500000000,2099.00],)"
            R"([1500086400,"1999.00"],[1500172800,null]]},"LargeImageUrl":"http:\/\/)" +
            server_.Host() + R"(\/img\/item.png","Other":1})";
    }

    void Lookup(const QString& link) {
        form_ = std::make_unique<MainWindow>(
            HostSettingsBuilder().PriceService(server_.Host()).Build(), pictures_.path());
        form_->show();
        form_->findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"))->setText(link);
        ASSERT_TRUE(ClickLookUpAndWait(*form_));
    }

    template <typename Control>
    Control* Find(const char* name) const {
        auto* control = form_->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    LocalServer server_;
    std::string record_;
    QTemporaryDir pictures_;
    std::unique_ptr<MainWindow> form_;
};

TEST_F(RecordDisplayTest, ShowsTitlePriceHistoryAndPicture) {
    ModalWatcher watcher;
    Lookup(QStringLiteral("http://item.jd.com/100012043978.html"));

    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(u'|').toStdString();
    EXPECT_EQ(Find<QLabel>("StatusBar1Panel1")->text(), QStringLiteral("小米手机"));
    EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(),
              QStringLiteral("价格趋势[当前价格:1999.00元]"));
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(),
              QStringLiteral("[2017年07月14日 02:40:00] 2099.00元\n"
                             "[2017年07月15日 02:40:00] \"1999.00\"元\n"
                             "[2017年07月16日 02:40:00] 0元"));
    const QPixmap shown = Find<QLabel>("Image1")->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.toImage().pixelColor(5, 5), QColor(Qt::darkGreen));
    EXPECT_TRUE(QFile::exists(pictures_.filePath(QStringLiteral("pic.PNG"))));
}

TEST_F(RecordDisplayTest, DeadServiceShowsTheFailureAndKeepsTheRest) {
    ModalWatcher watcher;
    Lookup(QStringLiteral("http://item.jd.com/100012043978.html"));
    server_.Stop();

    ASSERT_TRUE(ClickLookUpAndWait(*form_));

    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(u'|').toStdString();
    const QString lines = Find<QPlainTextEdit>("Memo1")->toPlainText();
    EXPECT_TRUE(lines.startsWith(QStringLiteral("查询失败:"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(u'\n'));
    EXPECT_EQ(lines, QStringLiteral("查询失败:无法连接价格服务 ") +
                         QString::fromStdString(server_.Host()));
    EXPECT_EQ(Find<QLabel>("StatusBar1Panel1")->text(), QStringLiteral("小米手机"));
    EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(),
              QStringLiteral("价格趋势[当前价格:1999.00元]"));
    EXPECT_FALSE(Find<QLabel>("Image1")->pixmap().isNull());
}

}  // namespace
}  // namespace prixolo
