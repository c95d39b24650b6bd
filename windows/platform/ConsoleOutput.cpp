#include "windows/platform/ConsoleOutput.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace prixolo {

void UseParentConsoleForOutput() {
#ifdef _WIN32
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!std::freopen("CONOUT$", "w", stdout)) return;
    // The console shows UTF-8, which the texts are written in.
    SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace prixolo
