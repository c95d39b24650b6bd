#include "windows/Startup.h"

#include <memory>

#include <QCoreApplication>
#include <QScopeGuard>

#include "lookup/PictureFolder.h"
#include "lookup/SponsorSwitchRead.h"
#include "windows/ErrorHandling.h"
#include "windows/PrixoloApplication.h"
#include "windows/StyleLoader.h"
#include "windows/Unit1.h"
#include "windows/Unit2.h"

namespace prixolo {

int RunPrixolo(int argc, char** argv, const HostSettings& hosts, const StartupHooks& hooks) {
    // The switch read goes first, on its own thread: the main window waits for it anyway, and
    // so its round trip passes while the application and the windows are built.
    std::shared_ptr<SponsorSwitchRead> switchRead;
    if (!hooks.ReadSwitchWhenShown)
        switchRead = std::make_shared<SponsorSwitchRead>(hosts.SponsorHost);

    // The browser engine, loaded later for the sponsor page, wants OpenGL contexts shared from
    // the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrixoloApplication application(argc, argv);
    TrySetStyle(application, QStringLiteral("Glossy"));

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    try {
        form1 =
            std::make_unique<TForm1>(hosts, PictureFolder(QCoreApplication::applicationDirPath()));
        form2 = std::make_unique<TForm2>(hosts.SponsorHost);
    } catch (...) {
        HandleCurrentException();
        return 1;
    }
    form1->UseSponsorSwitchRead(switchRead);
    Form1 = form1.get();
    Form2 = form2.get();
    // The window pointers are cleared before the windows they point at go.
    const auto clearPointers = qScopeGuard([] {
        Form2 = nullptr;
        Form1 = nullptr;
    });
    if (hooks.WindowsCreated) hooks.WindowsCreated();

    Form1->show();
    return application.exec();
}

}  // namespace prixolo
