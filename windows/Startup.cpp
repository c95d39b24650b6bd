#include "Startup.h"

#include <memory>

#include <QCoreApplication>

#include "ErrorHandling.h"
#include "PrixoloApplication.h"
#include "StyleLoader.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

// Clears the window pointers before the windows they point at go.
struct WindowPointers {
    WindowPointers(TForm1& form1, TForm2& form2) {
        Form1 = &form1;
        Form2 = &form2;
    }
    ~WindowPointers() {
        Form2 = nullptr;
        Form1 = nullptr;
    }
    WindowPointers(const WindowPointers&) = delete;
    WindowPointers& operator=(const WindowPointers&) = delete;
};

}  // namespace

int RunPrixolo(int argc, char** argv, const HostSettings& hosts, const StartupHooks& hooks) {
    // The browser engine, loaded later for the sponsor page, wants OpenGL contexts shared from
    // the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrixoloApplication application(argc, argv);
    TrySetStyle(application, QStringLiteral("Glossy"));

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    try {
        form1 = std::make_unique<TForm1>(hosts, QCoreApplication::applicationDirPath());
        form2 = std::make_unique<TForm2>(hosts.SponsorHost);
    } catch (...) {
        HandleCurrentException();
        return 1;
    }
    const WindowPointers pointers(*form1, *form2);
    if (hooks.WindowsCreated) hooks.WindowsCreated();

    Form1->show();
    return application.exec();
}
