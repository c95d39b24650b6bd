#pragma once

namespace prixolo {

// Whether this test program runs under Wine rather than on Windows or Linux.
bool RunningUnderWine();

// Why a test about a sponsor page's content skips under Wine.
constexpr const char* kWineShowsNoPage =
    "Wine has no engine for the system's browser control (Debian ships no Wine Gecko): the "
    "control asks for the page but never shows a document; its events and settling steps are "
    "tested in ShellBrowserParts";

}  // namespace prixolo
