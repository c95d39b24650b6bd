#include "windows/WatchDeskLoader.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace prixolo {
namespace {

struct LoadedModule {
    CreateWatchDeskFunction create = nullptr;
    QString error;
};

LoadedModule LoadModule() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString file = QStringLiteral(PRIXOLO_WATCH_MODULE_FILE);
    const QStringList candidates = {
        programDir.filePath(file),
        programDir.filePath(QStringLiteral(PRIXOLO_WATCH_MODULE_FROM_BIN "/") + file)};
    LoadedModule loaded;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) continue;
        // Never unloaded: its windows and its network access live until the program ends.
        QLibrary library(path);
        loaded.create =
            reinterpret_cast<CreateWatchDeskFunction>(library.resolve(kCreateWatchDeskSymbol));
        if (loaded.create) return loaded;
        loaded.error = library.errorString();
    }
    if (loaded.error.isEmpty()) loaded.error = QStringLiteral("找不到 %1").arg(file);
    return loaded;
}

}  // namespace

std::unique_ptr<WatchDesk> CreateWatchDesk(const WatchDeskSetup& setup) {
    static const LoadedModule loaded = LoadModule();
    if (!loaded.create)
        throw std::runtime_error(
            QStringLiteral("无法载入关注组件: %1").arg(loaded.error).toUtf8().toStdString());
    std::unique_ptr<WatchDesk> desk(loaded.create(setup));
    if (!desk) throw std::runtime_error("无法创建关注组件");
    return desk;
}

QStringList ServiceProgramCandidates() {
#ifdef _WIN32
    // A Windows folder carries everything beside the program.
    return {QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("prixolo-service.exe"))};
#else
    const QString program = QStringLiteral("prixolo-service");
    return {QDir(QCoreApplication::applicationDirPath()).filePath(program),
            QStringLiteral("/usr/bin/") + program};
#endif
}

}  // namespace prixolo
