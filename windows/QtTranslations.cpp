#include "windows/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace prixolo {

bool LoadQtTranslations(QCoreApplication& application) {
    // Whatever the desktop's language: everything the program shows is in simplified Chinese.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    auto* translator = new QTranslator(&application);
    for (const QString& folder : folders) {
        // The base module alone: the "qt_" catalogue would load those of every other module too.
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
    }
    delete translator;
    return false;
}

}  // namespace prixolo
