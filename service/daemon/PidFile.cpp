#include "service/daemon/PidFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "service/core/InstanceName.h"
#include "service/core/Log.h"
#include "service/core/Utf8Path.h"
#include "service/store/OpenStore.h"

namespace prixolo::service {

namespace {

std::optional<PidFileContent> ParsePidFile(const std::string& path) {
    std::ifstream file(PathOf(path));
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

// True while a background service holds the claim of `pidFile`, or one is being started. The
// claim ends with the process that held it, so a pid file whose claim is free is stale, whatever
// now runs under its pid. When the lock file cannot be tried, the pid file's word stands.
bool ClaimTaken(const std::string& pidFile) {
    try {
        return !BackgroundClaim::Take(pidFile);
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

std::string DefaultPidFilePath() {
#ifdef _WIN32
    // Beside the data and the log.
    return DataDirectory() + "/service.pid";
#else
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/prixolo/service.pid";
    return DataDirectory() + "/service.pid";
#endif
}

void WritePidFile(const std::string& path, const PidFileContent& content) {
    const std::filesystem::path target = PathOf(path);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        throw std::runtime_error("无法创建目录 " + target.parent_path().string() + ": " +
                                 error.message());
    }
    const std::string temporary = path + ".tmp" + std::to_string(ThisProcessId());
    {
        std::ofstream file(PathOf(temporary), std::ios::trunc);
        file << content.pid << '\n' << content.listen << '\n' << content.database << '\n';
        file.flush();
        if (!file) throw std::runtime_error("无法写入 pid 文件 " + temporary);
    }
    std::filesystem::rename(PathOf(temporary), target, error);
    if (error) {
        std::filesystem::remove(PathOf(temporary), error);
        throw std::runtime_error("无法写入 pid 文件 " + path);
    }
}

std::optional<PidFileContent> ReadLivePidFile(const std::string& path) {
    std::optional<PidFileContent> content = ParsePidFile(path);
    if (!content || !ProcessAlive(content->pid) || !IsServiceProgram(content->pid) ||
        !ClaimTaken(path)) {
        return std::nullopt;
    }
    return content;
}

void RemovePidFile(const std::string& path, pid_t pid) {
    const std::optional<PidFileContent> content = ParsePidFile(path);
    if (!content || content->pid != pid) return;
    std::error_code ignored;
    std::filesystem::remove(PathOf(path), ignored);
}

std::optional<BackgroundClaim> ClaimBackgroundStart(const std::string& pidFile) {
    std::optional<BackgroundClaim> claim;
    try {
        claim = BackgroundClaim::Take(pidFile);
    } catch (const std::exception& error) {
        LogError() << error.what();
        return std::nullopt;
    }
    // A service without the claim: one that is starting, or one that an older version started.
    if (const std::optional<PidFileContent> running = ReadLivePidFile(pidFile)) {
        LogError() << "后台服务已在运行 (进程 " << running->pid << ", 监听 " << running->listen
                   << ")";
        return std::nullopt;
    }
    if (!claim) LogError() << "另一个后台服务正在启动或运行 (见 " << pidFile << ")";
    return claim;
}

}  // namespace prixolo::service
