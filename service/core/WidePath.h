#pragma once

// Windows: paths and texts reach the system as UTF-16 (the wide API), so a user folder named 张三
// works; everything inside the service is UTF-8.

#ifdef _WIN32

#include <string>

namespace prixolo::service {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// The system's message for a Win32 error code, in UTF-8.
std::string SystemMessage(unsigned long code);

}  // namespace prixolo::service

#endif
