#include <windows.h>

#include "service/core/FileIdentity.h"
#include "service/core/Utf8Path.h"

namespace prixolo::service {

std::optional<FileIdentity> FileIdentity::Of(const std::string& path) {
    // No access asked and every sharing mode granted, so this never disturbs the handles SQLite
    // holds; backup semantics let a folder be opened too.
    const HANDLE file =
        CreateFileW(PathOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!read) return std::nullopt;
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace prixolo::service
