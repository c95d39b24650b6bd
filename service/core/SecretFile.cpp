#include "service/core/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace prixolo::service {

namespace {

// Closes the descriptor it holds.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string ReadSecretFile(const std::string& path, std::size_t largest) {
    // O_NOFOLLOW: the checks below are of the file read, not of a link's target chosen later;
    // O_NONBLOCK: a FIFO put in its place must not hang the start.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        throw SecretFileError(errno == ELOOP ? std::string("是符号链接, 请直接给出文件")
                                             : std::string(std::strerror(errno)));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw SecretFileError(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw SecretFileError("不是普通文件");
    if (info.st_uid != ::geteuid() && info.st_uid != 0) throw SecretFileError("文件属于其他用户");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw SecretFileError("组或其他用户可以访问, 请 chmod 600");
    }
    if (info.st_size > static_cast<off_t>(largest)) throw SecretFileError("文件过大");
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(file.fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SecretFileError(std::strerror(errno));
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}

}  // namespace prixolo::service
