#pragma once

// Windows has no SIGTERM for another process: `stop` raises a named event of the serving
// process instead, which its serve loop waits on beside Ctrl+C and Ctrl+Break.

#ifdef _WIN32

#include <string>

namespace prixolo::service {

// The name of the event process `pid` stops on; local to the user's logon session.
std::wstring StopEventName(unsigned long pid);

}  // namespace prixolo::service

#endif
