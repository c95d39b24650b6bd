#include "service/daemon/Detach.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "service/core/Clock.h"
#include "service/core/Log.h"
#include "service/core/TimeText.h"
#include "service/daemon/PidFile.h"
#include "service/daemon/RotatingLog.h"
#include "service/daemon/StartReport.h"

namespace prixolo::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

void WriteAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t put = write(fd, text.data() + sent, text.size() - sent);
        if (put <= 0) return;
        sent += static_cast<std::size_t>(put);
    }
}

std::string UtcStamp(EpochMillis at) { return UtcTimeText(ToSeconds(at)) + " "; }

// Copies what the process writes to stdout and stderr into the log, a time before each line,
// until every write end is closed. Remembers the last line for the start report.
class LogPump {
  public:
    LogPump(RotatingLog& log, int readEnd, const Clock& clock)
        : log_(log), fd_(readEnd), clock_(clock) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LogPump() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    const std::string& LastLine() const { return lastLine_; }

  private:
    void Run() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                Line(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) Line(pending);
    }
    void Line(const std::string& line) {
        try {
            log_.Write(UtcStamp(clock_.Now()) + line + "\n");
        } catch (const std::exception&) {
            // A full disk must not stop the service; the line is lost.
        }
        if (!line.empty()) lastLine_ = line;
    }

    RotatingLog& log_;
    int fd_;
    const Clock& clock_;
    std::string lastLine_;
    std::thread thread_;
};

// A caller's descriptors left open in the service would keep the caller's pipes open (a shell's
// `$(...)` waiting forever); only stdin, stdout, stderr and those in `keep` stay.
void CloseInheritedDescriptors(std::initializer_list<int> keep) {
    std::vector<int> open;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd > STDERR_FILENO && std::find(keep.begin(), keep.end(), fd) == keep.end()) {
            open.push_back(fd);
        }
    }
    // The iterator's own descriptor is in the list but already closed; close() on it is harmless.
    for (const int fd : open) close(fd);
}

// The background process: runs the service and reports how its start went on `report`.
int RunInBackground(const ServiceRun& runService, const DetachSettings& settings, int report) {
    signal(SIGPIPE, SIG_IGN);  // the caller may have stopped listening to `report`
    std::optional<RotatingLog> log;
    int logPipe[2];
    try {
        log.emplace(settings.logFile, settings.logBytes, settings.logFiles);
        if (pipe2(logPipe, O_CLOEXEC) != 0) throw std::runtime_error("无法创建管道");
    } catch (const std::exception& error) {
        WriteAll(report, FailedLine(error.what()));
        return 1;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(devNull, STDIN_FILENO);
    dup2(logPipe[1], STDOUT_FILENO);
    dup2(logPipe[1], STDERR_FILENO);
    close(logPipe[1]);
    const SystemClock clock;
    LogPump pump(*log, logPipe[0], clock);

    bool reported = false;
    const ListeningReport onListening = [&](const std::string& listen,
                                            const std::string& shownDatabase) {
        try {
            WritePidFile(settings.pidFile, {getpid(), listen, shownDatabase});
            WriteAll(report, ListeningLine(getpid(), listen));
        } catch (const std::exception& error) {
            LogError() << error.what();
            WriteAll(report, FailedLine(error.what()));
            kill(getpid(), SIGTERM);  // a service nobody can find or stop is of no use
        }
        close(report);
        reported = true;
    };
    const int code = runService(onListening);
    RemovePidFile(settings.pidFile, getpid());
    std::cout.flush();
    std::cerr.flush();
    // Closing the last write ends lets the pump finish the log.
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    close(devNull);
    pump.Join();
    if (!reported) {
        WriteAll(report, FailedLine(pump.LastLine()));
        close(report);
    }
    return code;
}

// Reads the background process's report until it ends or the bound passes.
std::string ReadReport(int fd, std::chrono::seconds bound) {
    std::string text;
    const auto deadline = SteadyClock::now() + bound;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
                .count();
        if (left <= 0) break;
        pollfd poller{fd, POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

int ServeDetached(const ServiceRun& runService, const DetachSettings& givenSettings) {
    // The background process works in "/": every path it is given must not depend on where the
    // caller stood (the service's own paths are the caller's to make absolute).
    DetachSettings settings = givenSettings;
    settings.pidFile = std::filesystem::absolute(settings.pidFile).string();
    settings.logFile = std::filesystem::absolute(settings.logFile).string();

    std::optional<BackgroundClaim> claim = ClaimBackgroundStart(settings.pidFile);
    if (!claim) return 1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        LogError() << "无法创建管道";
        return 1;
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) {
        LogError() << "无法创建后台进程";
        return 1;
    }
    if (child == 0) {
        // A session of its own, then a second fork so the service can never get a terminal.
        close(report[0]);
        setsid();
        const pid_t service = fork();
        if (service != 0) _exit(service < 0 ? 1 : 0);
        if (chdir("/") != 0) _exit(1);
        CloseInheritedDescriptors({report[1], claim->Fd()});
        _exit(RunInBackground(runService, settings, report[1]));
    }
    close(report[1]);
    claim.reset();  // the background process holds its own
    int status = 0;
    waitpid(child, &status, 0);  // the first child ends at once
    const std::string line = ReadReport(report[0], settings.startBound);
    close(report[0]);

    return ShowStartReport(line, settings);
}

}  // namespace prixolo::service
