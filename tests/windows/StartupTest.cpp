#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSockets.h"
#include "tests/windows/ModalWatcher.h"
#include "windows/MainWindow.h"

namespace prixolo {
namespace {

// A main window whose show handler records when it ran and may fail.
class RecordingForm : public MainWindow {
  public:
    std::string failure;  // thrown by the show handler unless empty
    int handlerRuns = 0;
    bool visibleDuringHandler = false;

    void RunSponsorGate() override {
        ++handlerRuns;
        visibleDuringHandler = isVisible();
        if (!failure.empty()) throw std::runtime_error(failure);
    }
};

TEST(StartUp, ShowRunsTheShowHandlerBeforeTheWindowComesUpCentred) {
    for (const std::string failure : {"", "switch unreadable"}) {
        SCOPED_TRACE(failure);
        RecordingForm form;
        form.failure = failure;
        ModalWatcher watcher;
        form.show();
        EXPECT_EQ(form.handlerRuns, 1);
        EXPECT_FALSE(form.visibleDuringHandler);
        EXPECT_TRUE(form.isVisible());
        if (failure.empty()) {
            EXPECT_TRUE(watcher.Boxes().empty());
        } else {
            ASSERT_EQ(watcher.Boxes().size(), 1u);
            EXPECT_EQ(watcher.Boxes().front().text, QStringLiteral("switch unreadable."));
            EXPECT_EQ(watcher.Boxes().front().icon, QMessageBox::Critical);
        }
        const QRect screen = form.screen()->geometry();
        EXPECT_EQ(form.pos(), QPoint(screen.x() + (screen.width() - 653) / 2,
                                     screen.y() + (screen.height() - 310) / 2));

        // Showing a window already on screen runs nothing again.
        form.show();
        EXPECT_EQ(form.handlerRuns, 1);
    }
}

TEST(StartUp, ClosingTheMainWindowEndsTheMessageLoop) {
    MainWindow form;
    form.show();
    QTimer::singleShot(0, &form, &QWidget::close);
    QTimer safety;  // fails the test instead of hanging it
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safety.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// The real program reads the sponsor switch from its compiled-in host at start-up. It runs in a
// network namespace of its own, so that read fails at once and nothing leaves this machine.
TEST(StartUp, ProgramStartsAndKeepsRunning) {
#ifdef _WIN32
    GTEST_SKIP() << "a network namespace is Linux's; WindowsFolder.LooksUpTypedLinkUnderWine "
                    "starts the Windows program in one from its script";
#endif
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--net"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "cannot run the program in a network namespace of its own";
    // Nothing answers on the built-in price host there, so the program starts the price service
    // beside it: its files go to a folder of the test's, and it is stopped afterwards.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral(PRIXOLO_TEST_QPA_PLATFORM));
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), home.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral("unshare"),
                  {QStringLiteral("--net"), QStringLiteral(PRIXOLO_EXECUTABLE)});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished();
#ifdef PRIXOLO_SERVICE_PROGRAM
    QProcess stop;
    stop.setProcessEnvironment(environment);
    stop.start(QStringLiteral(PRIXOLO_SERVICE_PROGRAM), {QStringLiteral("stop")});
    EXPECT_TRUE(stop.waitForFinished(20'000));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("prixolo/service.pid"))));
#endif
}

// The watch module and the service state come once the window is up, never before it.
TEST(StartUp, TheWatchListsBackgroundStartsOnlyOnceTheWindowIsUp) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral(PRIXOLO_TEST_QPA_PLATFORM));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString closed = QString::fromStdString(LoopbackHost(ClosedPort()));
    child.start(QStringLiteral(PRIXOLO_TEST_CHILD),
                {QStringLiteral("--sponsor-host"), closed, QStringLiteral("--price-host"), closed,
                 QStringLiteral("--watch-background")});
    ASSERT_TRUE(child.waitForFinished(20'000)) << "the program did not end";
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("network-at-show no"));
    // Another price host than the built-in one: asked, never started.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("service-state 价格服务无应答:")))
        << lines[2].toStdString();
}

}  // namespace
}  // namespace prixolo
