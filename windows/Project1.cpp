#include <memory>

#include "ErrorHandling.h"
#include "PrixoloApplication.h"
#include "StyleLoader.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    // Qt WebEngine, linked in for web content, wants OpenGL contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrixoloApplication application(argc, argv);
    TrySetStyle(application, QStringLiteral("Glossy"));

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (...) {
        HandleCurrentException();
        return 1;
    }
    Form1 = form.get();

    Form1->show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
