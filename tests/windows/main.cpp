#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "windows/PrixoloApplication.h"

// The window tests run headless, inside the program's own application object. On Windows Qt
// has no offscreen platform (it needs FreeType); there the tests run on Wine's display.
int main(int argc, char** argv) {
#ifndef _WIN32
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    // The sponsor window's browser engine, headless and without GPU; its sandbox cannot run as
    // root, which test machines often are.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArrayLiteral("--no-sandbox --disable-gpu"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    prixolo::PrixoloApplication application(argc, argv);
    // Settings and caches the windows keep go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    // The settings go to a folder of this process: CTest runs each test in a process of its own,
    // several at once, and tests that reset and check the same keys must not see each other's.
    const QTemporaryDir settings;
#ifdef _WIN32
    // Windows keeps native settings in the registry, which every test process shares.
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    if (settings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
