// The trend chart button and the chart window, driven through the main window after lookups
// against a local price service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "tests/support/QtPrinters.h"
#include "tests/windows/ModalWatcher.h"
#include "tests/windows/TrendLookupFixture.h"
#include "windows/PriceChartWindow.h"

namespace prixolo {
namespace {

// 2017-07-14, -15 and -16, each at 02:40:00.
const std::string kRecord =
    R"({"Title":"\u5c0f\u7c73","Price":"1999.00","Prices":[[1500000000,2099.00],)"
    R"([1500086400,"1899.00"],[1500172800,1999.00],[1500259200,null]]},"LargeImageUrl":"{PICTURE}","x":1})";
const QString kRecordSummary = QStringLiteral(
    "最低价:1999.00元(2017年07月16日) 最高价:2099.00元(2017年07月14日) 当前价:1999.00元");

class PriceChartWindowTest : public TrendLookupFixture {};

TEST_F(PriceChartWindowTest, TrendButtonFollowsWhetherTheShownRecordHasPriceLines) {
    struct Step {
        const char* name;
        std::string record;  // empty: the service is stopped
        QString link;
        bool enabled;
    };
    const QString jd = QStringLiteral("http://item.jd.com/1.html");
    const std::vector<Step> steps = {
        {"record with points", kRecord, jd, true},
        {"empty record", "{}", jd, false},
        {"only quoted amounts: lines but nothing to draw",
         R"({"Price":"5","Prices":[[60,"5.00"]]})", jd, true},
        {"no history", R"({"Title":"","Price":"5","x":1})", jd, false},
        {"record again", kRecord, jd, true},
        // A lookup that reaches no record leaves the shown record, and the button, as they were.
        {"link of no shop", kRecord, QStringLiteral("https://example.com/1"), true},
        {"service gone", "", jd, false},
    };
    ModalWatcher watcher;
    auto* button = Find<QPushButton>("Button2");
    EXPECT_FALSE(button->isEnabled()) << "before any lookup";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.record.empty()) server_.Stop();
        SetRecord(step.record);
        LookUp(step.link);
        EXPECT_EQ(button->isEnabled(), step.enabled);
    }
}

TEST_F(PriceChartWindowTest, OneChartWindowOfTheShownRecordFollowsNewLookups) {
    SetRecord(kRecord);
    LookUp();
    ClickTrendButton();

    PriceChartWindow* window = ChartWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("价格走势图"));
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->size(), QSize(640, 400));
    EXPECT_LT(window->minimumSize().width(), window->maximumSize().width()) << "resizable";
    EXPECT_LE(
        (window->frameGeometry().center() - form_->frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(Find<QLabel>("SummaryLine")->text(), kRecordSummary);
    EXPECT_TRUE(form_->isEnabled()) << "the main window stays usable";

    // A new lookup updates the open window.
    SetRecord(R"({"Price":"7.50","Prices":[[0,8],[86400,7.50],[172800,9]]})");
    LookUp();
    EXPECT_EQ(
        Find<QLabel>("SummaryLine")->text(),
        QStringLiteral("最低价:7.50元(1970年01月02日) 最高价:9元(1970年01月03日) 当前价:7.50元"));

    // A second click brings the same window forward; Esc closes it, and the button shows it again.
    ClickTrendButton();
    EXPECT_EQ(ChartWindow(), window);
    EXPECT_EQ(form_->findChildren<PriceChartWindow*>().size(), 1);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    ClickTrendButton();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ChartWindow(), window);
}

TEST_F(PriceChartWindowTest, HoveringShowsTheNearestPointsMomentAndAmount) {
    SetRecord(kRecord);
    LookUp();
    ClickTrendButton();
    ASSERT_NE(ChartWindow(), nullptr);
    auto* chart = ChartWindow()->findChild<QGraphicsView*>();
    ASSERT_NE(chart, nullptr);
    QWidget* surface = chart->viewport();
    // The plot spans the drawn points (the quoted and the null amount are not drawn) from its left
    // to its right edge; a fifth of the way in from either side of the view is inside it, and
    // nearest to the first or the last point.
    struct Case {
        int x;
        QString tip;
    };
    const std::vector<Case> cases = {
        {surface->width() / 5, QStringLiteral("2017年07月14日 02:40:00\n2099.00元")},
        {surface->width() * 4 / 5, QStringLiteral("2017年07月16日 02:40:00\n1999.00元")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const QPoint at(c.x, surface->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        EXPECT_TRUE(QTest::qWaitFor([&c] { return QToolTip::text() == c.tip; }, 2000))
            << QToolTip::text().toStdString();
    }
}

TEST_F(PriceChartWindowTest, SaveWritesTheChartAsPngWhereTheUserChose) {
    SetRecord(kRecord);
    LookUp();
    ClickTrendButton();
    PriceChartWindow* window = ChartWindow();
    ASSERT_NE(window, nullptr);
    auto* save = window->findChild<QPushButton*>(QStringLiteral("SaveButton"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("保存图片"));

    QTemporaryDir folder;
    struct Case {
        const char* name;
        QString path;  // what the user chose; empty: cancelled
        bool written;
        int messages;
    };
    const std::vector<Case> cases = {
        {"chosen file", folder.filePath(QStringLiteral("走势.png")), true, 0},
        {"cancelled", QString(), false, 0},
        {"folder that does not exist", folder.filePath(QStringLiteral("missing/chart.png")), false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalWatcher watcher;
        window->ChooseImagePath = [&c] { return c.path; };
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(static_cast<int>(watcher.Boxes().size()), c.messages);
        if (c.messages > 0) {
            EXPECT_TRUE(watcher.Boxes().front().text.contains(c.path));
        }
        if (c.path.isEmpty()) continue;
        const QImage saved(c.path, "PNG");
        EXPECT_EQ(!saved.isNull(), c.written);
        if (c.written) {
            EXPECT_GT(saved.width(), 500);
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("走势.png")});
}

}  // namespace
}  // namespace prixolo
