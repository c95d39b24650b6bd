// Runs the program against a sponsor host given on the command line and reports on standard
// output what the windows tests wait for:
//   sponsor-window-shown modal=yes|no
//                              the sponsor window has come up; whether it blocks the program's
//                              other windows
//   sponsor-page-loaded        the sponsor window's page has finished loading
//   main-window-shown engine=yes|no image-plugins=yes|no
//                              the main window is on screen; whether the browser engine's
//                              library and any of Qt's image format plugins are loaded in the
//                              process
//   user-browser URL           a new window of the sponsor page went to URL; no browser is
//                              started for it
// Options:
//   --sponsor-host HOST        required
//   --after-sponsor-load close|click
//                              then close the sponsor window directly, or click the page's
//                              link "lnk" (which opens a new window)
//   --price-host HOST          the price service to query
//   --lookup LINK              once the main window is shown, look LINK up with the query button
//                              and report "picture-shown yes|no": whether the picture box shows
//                              a picture afterwards
//   --chart-screenshot PATH    after the lookup, open the trend chart, then save a picture of
//                              the screen where the chart window is as PATH and end the program
//   --chart-period TEXT     with --chart-screenshot: the period chosen first ("近90天")
//   --saved-chart-picture PATH with --chart-screenshot: then save the chart's picture as PATH
//   --main-screenshot PATH     after the lookup, save a picture of the main window as PATH
//   --busy-screenshot PATH     after the lookup, press the query button again and, while that
//                              lookup runs, save a picture of the main window as PATH; then end
//                              the program
//   --watch-list-screenshot PATH
//                              then open "我的关注" and save a picture of it as PATH
//   --close-main-when-shown    then close the main window, which ends the program
//   --watch-background         start the watch list's background as the program does (the price
//                              host's start, its state, the alerts) and report
//                              "network-at-show yes|no" (whether Qt Network was loaded when the
//                              window came up) and "service-state TEXT" once it is known; then
//                              end the program
// Without it the price service is never started, nor its state and alerts asked for.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "lookup/HostSettings.h"
#include "windows/MainWindow.h"
#include "windows/PriceChartWindow.h"
#include "windows/SponsorWindow.h"
#include "windows/Startup.h"

namespace prixolo {
namespace {

struct Options {
    std::string sponsorHost;
    std::string afterSponsorLoad;
    bool closeMainWhenShown = false;
    std::string priceHost;
    std::string lookup;
    std::string chartScreenshot;
    std::string chartPeriod;
    std::string savedChartPicture;
    std::string mainScreenshot;
    std::string busyScreenshot;
    std::string watchListScreenshot;
    bool watchBackground = false;
};

// Grabs the screen, not the window, so the picture shows what the display server shows.
bool SaveScreenOf(const QWidget& window, const std::string& path) {
    const QRect area = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    return shot.save(QString::fromStdString(path), "PNG");
}

bool LibraryLoaded(const char* name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

bool BrowserEngineLoaded() { return LibraryLoaded("libQt6WebEngineCore"); }

// Watches every event of the program for the sponsor window coming up and the main window
// being exposed.
class Driver : public QObject {
    Q_OBJECT

  public:
    Driver(Options options, MainWindow& mainWindow, SponsorWindow& sponsorWindow, QObject* parent)
        : QObject(parent),
          options_(std::move(options)),
          mainWindow_(&mainWindow),
          sponsorWindow_(&sponsorWindow) {
        QCoreApplication::instance()->installEventFilter(this);
        sponsorWindow_->OpenInUserBrowser = [this](const QUrl& url) {
            std::cout << "user-browser " << url.toString().toStdString() << std::endl;
            urlReported_ = true;
            if (closeWhenUrlReported_) QTimer::singleShot(0, mainWindow_.data(), &QWidget::close);
        };
    }

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Show && sponsorWindow_ && target == sponsorWindow_) {
            std::cout << "sponsor-window-shown modal=" << (sponsorWindow_->isModal() ? "yes" : "no")
                      << std::endl;
            WatchSponsorPage();
        }
        if (event->type() == QEvent::Expose && !mainShown_ && mainWindow_ &&
            target == mainWindow_->windowHandle() && mainWindow_->windowHandle()->isExposed())
            MainWindowShown();
        return false;
    }

  private slots:
    void SponsorPageLoaded() {
        std::cout << "sponsor-page-loaded" << std::endl;
        if (options_.afterSponsorLoad == "close") {
            QTimer::singleShot(0, sponsorWindow_.data(), &QWidget::close);
        } else if (options_.afterSponsorLoad == "click") {
            sponsorWindow_->Browser()->RunJavaScript(
                QStringLiteral("document.getElementById('lnk').click()"), {});
        }
    }

  private:
    void WatchSponsorPage() {
        SponsorBrowser* browser = sponsorWindow_->Browser();
        if (!browser) return;
        // Connected by name: the engine's types are not linked into the program.
        connect(&browser->Widget(), SIGNAL(loadFinished(bool)), this, SLOT(SponsorPageLoaded()),
                Qt::UniqueConnection);
    }

    void MainWindowShown() {
        mainShown_ = true;
        std::cout << "main-window-shown engine=" << (BrowserEngineLoaded() ? "yes" : "no")
                  << " image-plugins=" << (LibraryLoaded("/imageformats/") ? "yes" : "no")
                  << std::endl;
        if (options_.watchBackground) {
            ReportWatchBackground();
            return;
        }
        if (!options_.lookup.empty()) LookUp();
        if (!options_.busyScreenshot.empty()) {
            TakeBusyScreenshot();
            return;
        }
        if (!options_.mainScreenshot.empty() || !options_.watchListScreenshot.empty()) {
            TakeWatchScreenshots();
            return;
        }
        if (!options_.chartScreenshot.empty()) {
            TakeChartScreenshot();
            return;
        }
        if (!options_.closeMainWhenShown) return;
        // The new window's address arrives after the gate has let the main window up; wait
        // for it (bounded) so closing the program does not race it.
        if (options_.afterSponsorLoad == "click" && !urlReported_) {
            closeWhenUrlReported_ = true;
            QTimer::singleShot(kUrlWaitMs, mainWindow_.data(), &QWidget::close);
            return;
        }
        QTimer::singleShot(0, mainWindow_.data(), &QWidget::close);
    }

    void LookUp() {
        mainWindow_->findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"))
            ->setText(QString::fromStdString(options_.lookup));
        mainWindow_->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        // The lookup's network work runs off this thread; what follows needs its end.
        QEventLoop shown;
        connect(mainWindow_.data(), &MainWindow::LookupFinished, &shown, &QEventLoop::quit);
        QTimer::singleShot(kUrlWaitMs, &shown, &QEventLoop::quit);
        if (mainWindow_->LookupRunning()) shown.exec();
        ReportPicture();
    }

    void ReportPicture() {
        const bool shown =
            !mainWindow_->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull();
        std::cout << "picture-shown " << (shown ? "yes" : "no") << std::endl;
    }

    void TakeBusyScreenshot() {
        mainWindow_->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        QTimer::singleShot(kScreenshotDelayMs, this, [this] {
            if (mainWindow_->LookupRunning() && SaveScreenOf(*mainWindow_, options_.busyScreenshot))
                std::cout << "busy-screenshot " << options_.busyScreenshot << std::endl;
            mainWindow_->close();
        });
    }

    void ReportWatchBackground() {
        std::cout << "network-at-show " << (LibraryLoaded("libQt6Network") ? "yes" : "no")
                  << std::endl;
        auto* poll = new QTimer(this);
        auto* deadline = new QElapsedTimer();
        deadline->start();
        connect(poll, &QTimer::timeout, this, [this, poll, deadline] {
            const QString state = mainWindow_ ? mainWindow_->ServiceState() : QString();
            if (state.isEmpty() && deadline->elapsed() < kUrlWaitMs) return;
            poll->stop();
            delete deadline;
            std::cout << "service-state " << state.toStdString() << std::endl;
            QCoreApplication::quit();
        });
        poll->start(20);
    }

    void TakeWatchScreenshots() {
        QTimer::singleShot(kScreenshotDelayMs, this, [this] {
            if (!options_.mainScreenshot.empty() &&
                SaveScreenOf(*mainWindow_, options_.mainScreenshot))
                std::cout << "main-screenshot " << options_.mainScreenshot << std::endl;
            if (options_.watchListScreenshot.empty()) {
                TakeChartScreenshotOrClose();
                return;
            }
            mainWindow_->findChild<QPushButton*>(QStringLiteral("Button4"))->click();
            QTimer::singleShot(kScreenshotDelayMs, this, [this] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->objectName() == QLatin1String("WatchListWindow") &&
                        window->isVisible() && SaveScreenOf(*window, options_.watchListScreenshot))
                        std::cout << "watch-list-screenshot " << options_.watchListScreenshot
                                  << std::endl;
                }
                TakeChartScreenshotOrClose();
            });
        });
    }

    void TakeChartScreenshotOrClose() {
        if (options_.chartScreenshot.empty()) {
            QCoreApplication::quit();
            return;
        }
        TakeChartScreenshot();
    }

    void TakeChartScreenshot() {
        mainWindow_->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        if (auto* chart = mainWindow_->findChild<PriceChartWindow*>()) {
            if (auto* period = chart->findChild<QComboBox*>(QStringLiteral("PeriodChoice"));
                period && !options_.chartPeriod.empty())
                period->setCurrentText(QString::fromStdString(options_.chartPeriod));
        }
        QTimer::singleShot(kScreenshotDelayMs, this, [this] {
            auto* chart = mainWindow_->findChild<PriceChartWindow*>();
            if (chart && SaveScreenOf(*chart, options_.chartScreenshot))
                std::cout << "chart-screenshot " << options_.chartScreenshot << std::endl;
            if (chart && !options_.savedChartPicture.empty() &&
                chart->SaveChartImage(QString::fromStdString(options_.savedChartPicture)))
                std::cout << "saved-chart-picture " << options_.savedChartPicture << std::endl;
            QCoreApplication::quit();
        });
    }

    static constexpr int kUrlWaitMs = 10000;
    static constexpr int kScreenshotDelayMs = 1500;

    Options options_;
    // Guarded: the windows go before the application that owns this driver.
    QPointer<MainWindow> mainWindow_;
    QPointer<SponsorWindow> sponsorWindow_;
    bool mainShown_ = false;
    bool urlReported_ = false;
    bool closeWhenUrlReported_ = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--sponsor-host" && hasValue) {
            options.sponsorHost = argv[++i];
        } else if (name == "--after-sponsor-load" && hasValue) {
            options.afterSponsorLoad = argv[++i];
            if (options.afterSponsorLoad != "close" && options.afterSponsorLoad != "click")
                return false;
        } else if (name == "--price-host" && hasValue) {
            options.priceHost = argv[++i];
        } else if (name == "--lookup" && hasValue) {
            options.lookup = argv[++i];
        } else if (name == "--chart-screenshot" && hasValue) {
            options.chartScreenshot = argv[++i];
        } else if (name == "--chart-period" && hasValue) {
            options.chartPeriod = argv[++i];
        } else if (name == "--saved-chart-picture" && hasValue) {
            options.savedChartPicture = argv[++i];
        } else if (name == "--busy-screenshot" && hasValue) {
            options.busyScreenshot = argv[++i];
        } else if (name == "--main-screenshot" && hasValue) {
            options.mainScreenshot = argv[++i];
        } else if (name == "--watch-list-screenshot" && hasValue) {
            options.watchListScreenshot = argv[++i];
        } else if (name == "--watch-background") {
            options.watchBackground = true;
        } else if (name == "--close-main-when-shown") {
            options.closeMainWhenShown = true;
        } else {
            return false;
        }
    }
    return !options.sponsorHost.empty();
}

}  // namespace
}  // namespace prixolo

int main(int argc, char** argv) {
#ifdef _WIN32
    // The tests read the lines as written, LF only; the C runtime would end them with CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    prixolo::Options options;
    if (!prixolo::ParseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0]
                  << " --sponsor-host HOST [--after-sponsor-load close|click]"
                     " [--price-host HOST] [--lookup LINK] [--chart-screenshot PATH]"
                     " [--chart-period TEXT] [--saved-chart-picture PATH]"
                     " [--main-screenshot PATH] [--busy-screenshot PATH] [--watch-list-screenshot "
                     "PATH] [--watch-background]"
                     " [--close-main-when-shown]\n";
        return 2;
    }
    prixolo::HostSettings hosts = prixolo::CompiledHostSettings();
    hosts.SponsorHost = QString::fromStdString(options.sponsorHost);
    if (!options.priceHost.empty())
        hosts.PriceServiceHost = QString::fromStdString(options.priceHost);
    prixolo::StartupHooks hooks;
    hooks.StartWatchBackground = options.watchBackground;
    hooks.WindowsCreated = [&options](prixolo::MainWindow& mainWindow,
                                      prixolo::SponsorWindow& sponsorWindow) {
        new prixolo::Driver(options, mainWindow, sponsorWindow, QCoreApplication::instance());
    };
    // The program's own arguments stay out of the application's view.
    return prixolo::RunPrixolo(1, argv, hosts, hooks);
}

#include "PrixoloTestChild.moc"
