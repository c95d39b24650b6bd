// A lookup whose price service holds its answer, or never gives one: the window goes on answering
// and shows that it is busy, and the answer, once it comes, shows as it would have at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "tests/support/HostSettingsBuilder.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/windows/LookupWaits.h"
#include "tests/windows/ModalWatcher.h"
#include "windows/MainWindow.h"

namespace prixolo {
namespace {

using namespace std::chrono_literals;
using Connection = HostileHttpServer::Connection;

std::string RecordOfPoints(int points) {
    std::string record = R"({"Title":"\u5c0f\u7c73","Price":"9.00","Prices":[)";
    for (int point = 0; point < points; ++point) {
        if (point > 0) record += ',';
        record += '[' + std::to_string(1500000000 + point * 60) + ',' +
                  std::to_string(100 + point % 7) + ".00]";
    }
    return record + R"(]},"LargeImageUrl":"","x":1})";
}

class LookupBusyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pictures_.isValid());
        form_ = NewWindow();
        form_->show();
    }

    std::unique_ptr<MainWindow> NewWindow() {
        return std::make_unique<MainWindow>(
            HostSettingsBuilder().PriceService(server_.Host()).Build(), pictures_.path());
    }

    // The service answers each query once the test lets it, or ends the connection when the
    // server stops.
    void Hold(Connection& connection) {
        ++queries_;
        while (!answer_ && !connection.Stopping()) std::this_thread::sleep_for(2ms);
        if (!answer_) return;
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(record_.size()) +
                        "\r\nConnection: close\r\n\r\n" + record_);
    }

    void StartLookUp() {
        Find<QLineEdit>("LabeledEdit1")->setText(QStringLiteral("HTTP://ITEM.JD.COM/1234567.HTML"));
        QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    }

    bool WaitForQueries(int count) {
        return QTest::qWaitFor([&] { return queries_ == count; }, 10000);
    }

    template <typename Control>
    Control* Find(const char* name) const {
        auto* control = form_->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::atomic<int> queries_{0};
    std::atomic<bool> answer_{false};
    std::string record_ = RecordOfPoints(2);
    HostileHttpServer server_{[this](Connection& connection) { Hold(connection); }};
    QTemporaryDir pictures_;
    std::unique_ptr<MainWindow> form_;
};

TEST_F(LookupBusyTest, WhileTheServiceHoldsItsAnswerTheWindowIsBusyButLive) {
    auto* button = Find<QPushButton>("Button1");
    auto* title = Find<QLabel>("StatusBar1Panel1");
    StartLookUp();
    ASSERT_TRUE(WaitForQueries(1));

    EXPECT_TRUE(form_->LookupRunning());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(form_->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(title->text(), QStringLiteral("正在查询…"));
    EXPECT_TRUE(Find<QPushButton>("Button4")->isEnabled());
    // What the lookup does before it waits comes on screen meanwhile.
    auto* link = Find<QLineEdit>("LabeledEdit1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return link->text() == QStringLiteral("http://item.jd.com/1234567.html"); }, 5000))
        << link->text().toStdString();
    // A second press, by the mouse or by a caller, starts nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    form_->LookUp();
    QTest::qWait(50);
    EXPECT_EQ(queries_, 1);

    answer_ = true;
    ModalWatcher watcher;
    ASSERT_TRUE(WaitForLookupEnd(*form_));
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(u'|').toStdString();
    EXPECT_EQ(title->text(), QStringLiteral("小米"));
    EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), QStringLiteral("价格趋势[当前价格:9.00元]"));
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(),
              QStringLiteral("[2017年07月14日 02:40:00] 100.00元\n"
                             "[2017年07月14日 02:41:00] 101.00元"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(queries_, 1);
}

TEST_F(LookupBusyTest, ClosingTheWindowEndsALookupWithoutWaitingForItsTimeOuts) {
    StartLookUp();
    ASSERT_TRUE(WaitForQueries(1));
    QElapsedTimer closing;
    closing.start();
    form_->close();
    form_.reset();
    // The lookup's read time-out is 30 s; a cancelled request ends within a poll.
    EXPECT_LT(closing.elapsed(), 5000);
}

// A long list goes in a piece at a time; its lines and paragraphs are those of a list placed at
// once.
TEST_F(LookupBusyTest, ALongRecordComesOutAsIfPlacedAtOnce) {
    record_ = RecordOfPoints(10000);
    answer_ = true;
    StartLookUp();
    ASSERT_TRUE(WaitForLookupEnd(*form_));

    auto atOnce = NewWindow();
    atOnce->show();
    QueryReply reply;
    reply.text = QString::fromStdString(record_);
    atOnce->ShowRecord(reply);

    const QTextDocument& piecewise = *Find<QPlainTextEdit>("Memo1")->document();
    const QTextDocument& whole =
        *atOnce->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->document();
    ASSERT_EQ(piecewise.blockCount(), whole.blockCount());
    EXPECT_EQ(piecewise.toRawText(), whole.toRawText());
    for (QTextBlock a = piecewise.begin(), b = whole.begin(); a.isValid();
         a = a.next(), b = b.next())
        ASSERT_EQ(a.lineCount(), b.lineCount()) << a.blockNumber();
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled());
}

}  // namespace
}  // namespace prixolo
