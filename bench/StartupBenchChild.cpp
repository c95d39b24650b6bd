// The whole program for the start-up benchmark: runs with the sponsor host given as the only
// argument and quits as soon as the main window is on screen.
#include <iostream>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "lookup/HostSettings.h"
#include "windows/Startup.h"
#include "windows/Unit1.h"

namespace prixolo {
namespace {

// Closes the main window once it is exposed, which ends the program.
class QuitWhenShown : public QObject {
  public:
    QuitWhenShown() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Expose && Form1 && target == Form1->windowHandle() &&
            Form1->windowHandle()->isExposed())
            QTimer::singleShot(0, Form1, &QWidget::close);
        return false;
    }
};

}  // namespace
}  // namespace prixolo

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " SPONSOR_HOST\n";
        return 2;
    }
    prixolo::HostSettings hosts = prixolo::CompiledHostSettings();
    hosts.SponsorHost = QString::fromLocal8Bit(argv[1]);
    prixolo::StartupHooks hooks;
    hooks.WindowsCreated = [] { new prixolo::QuitWhenShown(); };
    return prixolo::RunPrixolo(1, argv, hosts, hooks);
}
