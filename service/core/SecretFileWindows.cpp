#include "service/core/SecretFile.h"

#include <windows.h>

#include "service/core/WidePath.h"

namespace prixolo::service {

namespace {

struct FileHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

// Files under the user's profile are the user's alone by their inherited access list; what is
// checked here is what can be checked by the file itself: a regular file, no link.
std::string ReadSecretFile(const std::string& path, std::size_t largest) {
    // Backup semantics open a folder too, so that it is refused as not a file rather than with
    // the system's "access denied".
    FileHandle file{
        CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) throw SecretFileError(SystemMessage(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.handle, &info)) {
        throw SecretFileError(SystemMessage(GetLastError()));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        throw SecretFileError("是符号链接, 请直接给出文件");
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ||
        GetFileType(file.handle) != FILE_TYPE_DISK) {
        throw SecretFileError("不是普通文件");
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > largest) throw SecretFileError("文件过大");
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        DWORD got = 0;
        if (!ReadFile(file.handle, text.data() + have, static_cast<DWORD>(text.size() - have), &got,
                      nullptr)) {
            throw SecretFileError(SystemMessage(GetLastError()));
        }
        if (got == 0) break;
        have += got;
    }
    text.resize(have);
    return text;
}

}  // namespace prixolo::service
