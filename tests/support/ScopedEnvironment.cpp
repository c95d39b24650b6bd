/*
 * Changes environment variables through Set and restores them on destruction. The first Set of a
 * name stores the value it had, or that it had none, and Put applies both the changes and the
 * restorations. Windows and POSIX each have their own version of the two helpers.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#endif

namespace prixolo {

namespace {

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) { return std::filesystem::u8path(utf8).wstring(); }

std::optional<std::string> Get(const std::string& name) {
    const wchar_t* value = _wgetenv(Wide(name).c_str());
    if (!value) return std::nullopt;
    return std::filesystem::path(value).u8string();
}

// The C library's copy and the process's own block, which child processes inherit; an empty
// value removes the variable from both.
void Put(const std::string& name, const std::optional<std::string>& value) {
    _wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
    SetEnvironmentVariableW(Wide(name).c_str(), value ? Wide(*value).c_str() : nullptr);
    if (name == "TZ") _tzset();
}
#else
std::optional<std::string> Get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // Copied at once, because a later change to the environment may invalidate the pointer getenv
    // returned.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
    if (name == "TZ") ::tzset();
}
#endif

}  // namespace

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first Set of a name saves: after setting A to "1" and then to "2", the destructor
    // still brings back the value from before both.
    if (saved_.count(name) == 0) saved_[name] = Get(name);
    Put(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) Put(name, value);
}

}  // namespace prixolo
