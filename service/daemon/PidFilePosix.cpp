#include "service/daemon/PidFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace prixolo::service {

// A recycled pid may now belong to anything; only our own program counts.
bool IsServiceProgram(pid_t pid) {
    const std::string kProgramName = "prixolo-service";
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string program;
    if (!std::getline(cmdline, program, '\0')) return false;
    return std::filesystem::path(program).filename() == kProgramName;
}

std::optional<BackgroundClaim> BackgroundClaim::Take(const std::string& pidFile) {
    const std::filesystem::path target(pidFile);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    const std::string path = pidFile + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("无法打开锁文件 " + path + ": " + std::strerror(errno));
    // flock, not fcntl: its lock belongs to the open file, which a fork shares, not to the
    // process that took it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        close(fd);
        if (lockError == EWOULDBLOCK) return std::nullopt;
        throw std::runtime_error("无法锁定 " + path + ": " + std::strerror(lockError));
    }
    return BackgroundClaim(fd);
}

BackgroundClaim::~BackgroundClaim() {
    if (fd_ >= 0) close(fd_);
}

BackgroundClaim& BackgroundClaim::operator=(BackgroundClaim&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool ProcessAlive(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    // /proc/PID/stat: "PID (name) STATE ..."; the name may hold spaces and parentheses.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= line.size() || line[nameEnd + 2] != 'Z';
}

}  // namespace prixolo::service
