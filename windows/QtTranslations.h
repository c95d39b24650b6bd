#pragma once

class QCoreApplication;

namespace prixolo {

// Qt's own texts (the message boxes' buttons, the file dialogs, the edit menus) in simplified
// Chinese: Qt's translation of its base module, looked for in the folder "translations" beside
// the executable (the Windows folder ships it there), then in Qt's own translations folder (a
// build tree and the Debian package, which depends on qt6-translations-l10n). Without one the
// texts stay Qt's English. Returns whether one was loaded.
bool LoadQtTranslations(QCoreApplication& application);

}  // namespace prixolo
