#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Its paths are UTF-8, as the service takes them, with forward slashes, which Windows takes too
// and which need no escaping in the TOML and JSON texts the tests write.

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

namespace prixolo::service {

class ScratchDir {
  public:
    ScratchDir() {
        std::random_device random;
        path_ = Root() / ("prixolo-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
#ifdef _WIN32
        // Windows removes no read-only file.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
#endif
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string Path() const { return path_.generic_u8string(); }
    std::string File(const std::string& name) const {
        return (path_ / std::filesystem::u8path(name)).generic_u8string();
    }

  private:
    static std::filesystem::path Root() {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
#ifdef _WIN32
        // The tests open their own files by narrow names, which Windows reads in its ANSI code
        // page: under a profile folder with a Chinese name they work beside the test program.
        const std::wstring name = temporary.wstring();
        if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c > 0x7f; })) {
            wchar_t program[MAX_PATH];
            GetModuleFileNameW(nullptr, program, MAX_PATH);
            return std::filesystem::path(program).parent_path() / "scratch";
        }
#endif
        return temporary;
    }

    std::filesystem::path path_;
};

}  // namespace prixolo::service
