#pragma once

#include <QString>

namespace prixolo {

// Renames from over to in one step, replacing a file already there, as POSIX rename does.
// Windows' rename refuses an existing target; there MoveFileExW replaces it, with the paths as
// wide characters so that any folder name works. False when the file could not be replaced.
bool RenameReplacing(const QString& from, const QString& to);

}  // namespace prixolo
