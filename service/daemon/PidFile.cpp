#include "service/daemon/PidFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "service/store/OpenStore.h"

namespace prixolo::service {

namespace {

const std::string kProgramName = "prixolo-service";

std::optional<PidFileContent> ParsePidFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    PidFileContent content;
    std::string pidLine;
    if (!std::getline(file, pidLine)) return std::nullopt;
    try {
        std::size_t used = 0;
        const long pid = std::stol(pidLine, &used);
        if (used != pidLine.size() || pid <= 1) return std::nullopt;
        content.pid = static_cast<pid_t>(pid);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::getline(file, content.listen);
    std::getline(file, content.database);
    return content;
}

// A recycled pid may now belong to anything; only our own program counts.
bool IsOurProgram(pid_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string program;
    if (!std::getline(cmdline, program, '\0')) return false;
    return std::filesystem::path(program).filename() == kProgramName;
}

}  // namespace

std::string DefaultPidFilePath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/prixolo/service.pid";
    return DataDirectory() + "/service.pid";
}

void WritePidFile(const std::string& path, const PidFileContent& content) {
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        throw std::runtime_error("无法创建目录 " + target.parent_path().string() + ": " +
                                 error.message());
    }
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << content.pid << '\n' << content.listen << '\n' << content.database << '\n';
        file.flush();
        if (!file) throw std::runtime_error("无法写入 pid 文件 " + temporary);
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("无法写入 pid 文件 " + path);
    }
}

std::optional<PidFileContent> ReadLivePidFile(const std::string& path) {
    std::optional<PidFileContent> content = ParsePidFile(path);
    if (!content || !ProcessAlive(content->pid) || !IsOurProgram(content->pid)) return std::nullopt;
    return content;
}

void RemovePidFile(const std::string& path, pid_t pid) {
    const std::optional<PidFileContent> content = ParsePidFile(path);
    if (!content || content->pid != pid) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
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
