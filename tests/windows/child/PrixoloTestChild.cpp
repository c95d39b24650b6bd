// Runs the program against a sponsor host given on the command line and reports on standard
// output what the windows tests wait for:
//   sponsor-page-loaded        the sponsor window's page has finished loading
//   main-window-shown engine=yes|no
//                              the main window is on screen; whether the browser engine's
//                              library is loaded in the process
//   user-browser URL           a new window of the sponsor page went to URL; no browser is
//                              started for it
// Options:
//   --sponsor-host HOST        required
//   --after-sponsor-load close|click
//                              then close the sponsor window directly, or click the page's
//                              link "lnk" (which opens a new window)
//   --close-main-when-shown    then close the main window, which ends the program
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "lookup/HostSettings.h"
#include "windows/Startup.h"
#include "windows/Unit1.h"
#include "windows/Unit2.h"

namespace prixolo {
namespace {

struct Options {
    std::string sponsorHost;
    std::string afterSponsorLoad;
    bool closeMainWhenShown = false;
};

bool BrowserEngineLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    return false;
}

// Watches every event of the program for the sponsor window coming up and the main window
// being exposed.
class Driver : public QObject {
    Q_OBJECT

  public:
    explicit Driver(Options options, QObject* parent)
        : QObject(parent), options_(std::move(options)) {
        QCoreApplication::instance()->installEventFilter(this);
        Form2->OpenInUserBrowser = [this](const QUrl& url) {
            std::cout << "user-browser " << url.toString().toStdString() << std::endl;
            urlReported_ = true;
            if (closeWhenUrlReported_) QTimer::singleShot(0, Form1, &QWidget::close);
        };
    }

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Show && Form2 && target == Form2) WatchSponsorPage();
        if (event->type() == QEvent::Expose && !mainShown_ && Form1 &&
            target == Form1->windowHandle() && Form1->windowHandle()->isExposed())
            MainWindowShown();
        return false;
    }

  private slots:
    void SponsorPageLoaded() {
        std::cout << "sponsor-page-loaded" << std::endl;
        if (options_.afterSponsorLoad == "close") {
            QTimer::singleShot(0, Form2, &QWidget::close);
        } else if (options_.afterSponsorLoad == "click") {
            Form2->Browser()->RunJavaScript(
                QStringLiteral("document.getElementById('lnk').click()"), {});
        }
    }

  private:
    void WatchSponsorPage() {
        SponsorBrowser* browser = Form2->Browser();
        if (!browser) return;
        // Connected by name: the engine's types are not linked into the program.
        connect(&browser->Widget(), SIGNAL(loadFinished(bool)), this, SLOT(SponsorPageLoaded()),
                Qt::UniqueConnection);
    }

    void MainWindowShown() {
        mainShown_ = true;
        std::cout << "main-window-shown engine=" << (BrowserEngineLoaded() ? "yes" : "no")
                  << std::endl;
        if (!options_.closeMainWhenShown) return;
        // The new window's address arrives after the gate has let the main window up; wait
        // for it (bounded) so closing the program does not race it.
        if (options_.afterSponsorLoad == "click" && !urlReported_) {
            closeWhenUrlReported_ = true;
            QTimer::singleShot(kUrlWaitMs, Form1, &QWidget::close);
            return;
        }
        QTimer::singleShot(0, Form1, &QWidget::close);
    }

    static constexpr int kUrlWaitMs = 10000;

    Options options_;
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
    prixolo::Options options;
    if (!prixolo::ParseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0]
                  << " --sponsor-host HOST [--after-sponsor-load close|click]"
                     " [--close-main-when-shown]\n";
        return 2;
    }
    prixolo::HostSettings hosts = prixolo::CompiledHostSettings();
    hosts.SponsorHost = QString::fromStdString(options.sponsorHost);
    prixolo::StartupHooks hooks;
    hooks.WindowsCreated = [&options] {
        new prixolo::Driver(options, QCoreApplication::instance());
    };
    // The program's own arguments stay out of the application's view.
    return prixolo::RunPrixolo(1, argv, hosts, hooks);
}

#include "PrixoloTestChild.moc"
