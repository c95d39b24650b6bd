// The trend chart button and the chart window, driven through the main window after lookups
// against a local price service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "tests/support/QtPrinters.h"
#include "tests/support/Wine.h"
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
    EXPECT_EQ(window->windowTitle(), QStringLiteral("价格走势图 - 小米"));
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->size(), QSize(640, 400));
    EXPECT_LT(window->minimumSize().width(), window->maximumSize().width()) << "resizable";
    // Wine, with no window manager on the test display, frames the two windows differently.
    if (!RunningUnderWine()) {
        EXPECT_LE(
            (window->frameGeometry().center() - form_->frameGeometry().center()).manhattanLength(),
            2);
    }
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
    auto* note = window->findChild<QLabel*>(QStringLiteral("SaveNote"));
    ASSERT_NE(note, nullptr);
    const int chartHeight = window->findChild<QGraphicsView*>()->height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalWatcher watcher;
        note->hide();
        window->ChooseImagePath = [&c] { return c.path; };
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_EQ(static_cast<int>(watcher.Boxes().size()), c.messages);
        if (c.messages > 0) {
            EXPECT_TRUE(watcher.Boxes().front().text.contains(c.path));
        }
        // A saved picture is told where it went, not in a box.
        EXPECT_EQ(note->isVisible(), c.written);
        if (c.written) {
            EXPECT_EQ(note->text(),
                      QStringLiteral("图片已保存到 ") + QDir::toNativeSeparators(c.path));
        }
        if (c.path.isEmpty()) continue;
        const QImage saved(c.path, "PNG");
        EXPECT_EQ(!saved.isNull(), c.written);
        if (c.written) {
            EXPECT_GT(saved.width(), 500);
            // The title above the chart and the lines below it make the picture taller.
            EXPECT_GT(saved.height(), chartHeight + 3 * window->fontMetrics().height());
            EXPECT_EQ(saved.pixel(2, 2), qRgb(255, 255, 255));
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("走势.png")});
}

TEST_F(PriceChartWindowTest, TheSavedPictureIsNamedAfterTheItem) {
    SetRecord(kRecord);
    LookUp();
    ClickTrendButton();
    PriceChartWindow* window = ChartWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
        QString title;
        QString name;
    } const cases[] = {
        {QStringLiteral("小米"), QStringLiteral("小米-价格走势.png")},
        {QStringLiteral("A/B: 12\"*?<>|\\x\t."), QStringLiteral("A_B_ 12_______x_-价格走势.png")},
        {QStringLiteral("  "), QStringLiteral("价格走势图.png")},
        {QString(80, u'长'), QString(60, u'长') + QStringLiteral("-价格走势.png")},
    };
    for (const Case& c : cases) {
        window->ShowHistory({}, c.title);
        EXPECT_EQ(window->SuggestedImageName(), c.name) << c.title.toStdString();
    }
    // A long title is cut in the title bar, whole for screen readers.
    const QString longTitle = QString(200, u'长');
    window->ShowHistory({}, longTitle);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("价格走势图 - 长")));
    EXPECT_LT(window->windowTitle().size(), longTitle.size());
    EXPECT_EQ(window->accessibleName(), QStringLiteral("价格走势图 - ") + longTitle);
}

// The period choice narrows the chart and its summary to the last days, the price in effect at
// the period's start included; 全部 is the default.
TEST_F(PriceChartWindowTest, ThePeriodChoiceNarrowsTheSummary) {
    // Wall-clock seconds, as the record writes them: noon of days before today.
    const QDate today = QDate::currentDate();
    const auto day = [&](int daysAgo) {
        return QString::number(
            QDateTime(today.addDays(-daysAgo), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    };
    const auto dayText = [&](int daysAgo) {
        return today.addDays(-daysAgo).toString(QStringLiteral("yyyy年MM月dd日"));
    };
    SetRecord(QString(QStringLiteral(R"({"Title":"\u5c0f\u7c73","Price":"150.00","Prices":[[)") +
                      day(200) + QStringLiteral(",100.00],[") + day(120) +
                      QStringLiteral(",300.00],[") + day(60) + QStringLiteral(",200.00],[") +
                      day(10) + QStringLiteral(R"(,150.00]]},"x":1})"))
                  .toStdString());
    LookUp();
    ClickTrendButton();
    PriceChartWindow* window = ChartWindow();
    ASSERT_NE(window, nullptr);
    auto* period = window->findChild<QComboBox*>(QStringLiteral("PeriodChoice"));
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(period->accessibleName(), QStringLiteral("时间范围"));
    auto* summary = Find<QLabel>("SummaryLine");
    struct Case {
        QString choice;
        QString summary;
    } const cases[] = {
        {QStringLiteral("近30天"),
         QStringLiteral("最低价:150.00元(%1) 最高价:200.00元(%2) 当前价:150.00元")
             .arg(dayText(10), dayText(30))},
        {QStringLiteral("近90天"),
         QStringLiteral("最低价:150.00元(%1) 最高价:300.00元(%2) 当前价:150.00元")
             .arg(dayText(10), dayText(90))},
        // 100.00 was in effect when the period began.
        {QStringLiteral("近180天"),
         QStringLiteral("最低价:100.00元(%1) 最高价:300.00元(%2) 当前价:150.00元")
             .arg(dayText(180), dayText(120))},
        {QStringLiteral("全部"),
         QStringLiteral("最低价:100.00元(%1) 最高价:300.00元(%2) 当前价:150.00元")
             .arg(dayText(200), dayText(120))},
    };
    for (const Case& c : cases) {
        period->setCurrentText(c.choice);
        EXPECT_EQ(summary->text(), c.summary) << c.choice.toStdString();
        EXPECT_EQ(summary->accessibleName(), summary->text());
    }
}

// The dates under the chart, as the chart draws them.
QStringList DateLabels(QGraphicsView& chart) {
    QStringList dates;
    for (QGraphicsItem* item : chart.scene()->items()) {
        QString text;
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) text = rich->toPlainText();
        if (auto* plain = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = plain->text();
        if (item->isVisible() && text.contains(u'月')) dates.append(text);
    }
    return dates;
}

// Each date under the time axis once, for one point as for a few days.
TEST_F(PriceChartWindowTest, TheTimeAxisLabelsEachDateOnce) {
    for (const std::string& record :
         {std::string(R"({"Title":"\u5c0f\u7c73","Price":"9","Prices":[[1500000000,9]]},"x":1})"),
          std::string(R"({"Title":"\u5c0f\u7c73","Price":"9","Prices":[[1500000000,9],)"
                      R"([1500086400,8]]},"x":1})")}) {
        SetRecord(record);
        LookUp();
        ClickTrendButton();
        auto* chart = ChartWindow()->findChild<QGraphicsView*>();
        ASSERT_NE(chart, nullptr);
        QTest::qWait(50);
        const QStringList dates = DateLabels(*chart);
        EXPECT_FALSE(dates.isEmpty());
        EXPECT_EQ(QSet<QString>(dates.begin(), dates.end()).size(), dates.size())
            << dates.join(u' ').toStdString();
    }
}

}  // namespace
}  // namespace prixolo
