#pragma once

// The one way the program loads its modules (the chart, the sponsor browser, the watch list):
// from beside the program or from the installed module folder, once, never unloaded (their
// widgets live until the program ends), with one language for what went wrong.

#include <functional>
#include <string>

#include <QString>

namespace prixolo {

struct LoadedModule {
    void* entry = nullptr;  // what the module's opener returned; null when none could be loaded
    QString error;          // why, when entry is null
};

// Opens the module at `path`: its entry, or null with `error` set.
using ModuleOpener = std::function<void*(const QString& path, QString& error)>;

// Tries `file` beside the program, then under `fromBin` (relative to the program's folder). The
// error is the last place's reason, or "找不到 FILE" when the module is in neither place.
LoadedModule LoadModule(const QString& file, const QString& fromBin, const ModuleOpener& open);

// The same for a module with one C entry `symbol`, resolved through QLibrary.
LoadedModule LoadModuleEntry(const QString& file, const QString& fromBin, const char* symbol);

// "无法载入<what>: <error>", the text of every module that could not be loaded.
std::string ModuleLoadFailure(const QString& what, const QString& error);

}  // namespace prixolo
