#include "windows/PrixoloApplication.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "windows/ErrorHandling.h"
#include "windows/Fonts.h"
#include "windows/QtTranslations.h"

// The resources live in a static library; without this call the linker may leave them out.
// Q_INIT_RESOURCE may not stand inside a namespace.
static void InitPrixoloResources() { Q_INIT_RESOURCE(prixolo); }

namespace prixolo {
namespace {

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        QImageReader reader(QStringLiteral(":/icons/prixolo-%1.png").arg(size), "png");
        // Qt's own PNG reader only: left to find the reader itself, Qt would load every image
        // format plugin to ask each whether it reads these files, at every start-up.
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace

PrixoloApplication::PrixoloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InitPrixoloResources();
    // The user's settings (the watch list window's size, the last alert seen) go to the user's
    // config folder under these names.
    setOrganizationName(QStringLiteral("prixolo"));
    setApplicationName(QStringLiteral("prixolo"));
    MakeTahomaAvailable();
    setWindowIcon(ProgramIcon());
    LoadQtTranslations(*this);
}

bool PrixoloApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

}  // namespace prixolo
