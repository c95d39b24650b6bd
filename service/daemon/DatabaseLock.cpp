#include "service/daemon/DatabaseLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace prixolo::service {

namespace {

// Far beyond every byte SQLite locks (they sit at 1 GiB), so this lock never meets SQLite's.
constexpr off_t kServingByte = off_t{1} << 62;

flock WriteLock(off_t start, off_t length) {
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// The path with every symbolic link and `..` resolved, as far as it exists.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path : resolved.string();
}

bool Busy(int error) { return error == EACCES || error == EAGAIN; }

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

std::string LockFileOf(const std::string& sqliteFile) { return Resolved(sqliteFile) + ".lock"; }

DatabaseLock::DatabaseLock(const std::string& sqliteFile) {
    const std::string path = LockFileOf(sqliteFile);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    lockFile_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFile_ < 0) {
        throw std::runtime_error("无法打开锁文件 " + path + ": " + std::strerror(errno));
    }
    flock lock = WriteLock(0, 0);
    if (fcntl(lockFile_, F_SETLK, &lock) != 0) {
        const int lockError = errno;
        flock holder = WriteLock(0, 0);
        const bool known = fcntl(lockFile_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
        CloseIfOpen(lockFile_);
        if (!Busy(lockError)) {
            throw std::runtime_error("无法锁定 " + path + ": " + std::strerror(lockError));
        }
        throw std::runtime_error("数据库 " + sqliteFile + " 已由进程 " +
                                 (known ? std::to_string(holder.l_pid) : std::string("(未知)")) +
                                 " 使用; 同一个 SQLite 数据库只能由一个服务进程使用");
    }
    // The pid in the file is for people looking; the lock is what counts.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lockFile_, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(lockFile_, pid.data(), pid.size(), 0);
    }

    // The file itself, whatever its name. An open file description's lock (not the process's)
    // stays when SQLite closes one of its own descriptors of the same file.
    const std::string file = Resolved(sqliteFile);
    database_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (database_ < 0) {
        const int openError = errno;
        CloseIfOpen(lockFile_);
        throw std::runtime_error("无法打开数据库 " + sqliteFile + ": " + std::strerror(openError));
    }
    flock own = WriteLock(kServingByte, 1);
    if (fcntl(database_, F_OFD_SETLK, &own) != 0) {
        const int lockError = errno;
        CloseIfOpen(database_);
        CloseIfOpen(lockFile_);
        if (!Busy(lockError)) {
            throw std::runtime_error("无法锁定 " + file + ": " + std::strerror(lockError));
        }
        throw std::runtime_error("数据库 " + sqliteFile +
                                 " 已由另一个服务进程以另一个名字 (硬链接) 使用; 同一个 SQLite "
                                 "数据库只能由一个服务进程使用");
    }
}

DatabaseLock::~DatabaseLock() {
    // Closing releases the locks.
    CloseIfOpen(database_);
    CloseIfOpen(lockFile_);
}

}  // namespace prixolo::service
