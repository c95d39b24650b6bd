#include "lookup/platform/RenameReplacing.h"

#ifdef _WIN32
#include <windows.h>

#include <QDir>
#else
#include <cstdio>

#include <QFile>
#endif

namespace prixolo {

bool RenameReplacing(const QString& from, const QString& to) {
#ifdef _WIN32
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

}  // namespace prixolo
