#pragma once

// What the service's tests cannot check on Windows, and why: each reason once, for the skip
// messages. On Linux nothing here skips.

#include <filesystem>
#include <string>

namespace prixolo::service {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

constexpr const char* kNoFileModes =
    "Windows files have access lists, not owner/group/other modes: a secret file there is "
    "private by its folder in the user's profile, so no mode can make it readable by others";
constexpr const char* kNoSymbolicLinks =
    "the C++ library of MinGW makes no symbolic links (std::filesystem::create_symlink is not "
    "implemented there)";
constexpr const char* kNoDeletingOpenFiles =
    "Windows keeps a file that is open (here the database) from being deleted or replaced";
constexpr const char* kNoHangUp =
    "Windows has no hang-up signal: a changed rules file takes a restart there";
constexpr const char* kNoDescriptorLimit =
    "Windows has no per-process limit of open descriptors that a test could lower";
constexpr const char* kNoFullDevice =
    "Windows has no device like /dev/full that refuses every write";
constexpr const char* kNoDesktopChannel =
    "the desktop channel is Linux's (GDBus); on Windows the program's tray shows the alerts";

// Sets a file's POSIX mode (0600, 0644, ...); on Windows only the read-only flag follows it.
inline void SetFileMode(const std::string& path, unsigned mode) {
    std::filesystem::permissions(std::filesystem::u8path(path),
                                 static_cast<std::filesystem::perms>(mode));
}

}  // namespace prixolo::service
