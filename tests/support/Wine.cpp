#include "tests/support/Wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace prixolo {

bool RunningUnderWine() {
#ifdef _WIN32
    // Wine's own ntdll says its version; Windows' has no such entry.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace prixolo
