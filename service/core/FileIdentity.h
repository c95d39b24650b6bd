#pragma once

// Which file a path names, however it is spelled: the device and inode on POSIX, the volume's
// serial number and the file index on Windows (where stat's inode is always 0).

#include <cstdint>
#include <optional>
#include <string>

namespace prixolo::service {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    // Nothing when the UTF-8 `path` names no file.
    static std::optional<FileIdentity> Of(const std::string& path);
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

}  // namespace prixolo::service
