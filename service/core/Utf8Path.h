#pragma once

// The service keeps paths as UTF-8 text. On Windows a std::filesystem::path made from narrow text
// reads it in the ANSI code page, which garbles 张三; these two convert as UTF-8 everywhere (on
// Linux they change nothing). Every path that reaches a file goes through PathOf.

#include <filesystem>
#include <string>

namespace prixolo::service {

inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}
inline std::string TextOf(const std::filesystem::path& path) { return path.u8string(); }

}  // namespace prixolo::service
