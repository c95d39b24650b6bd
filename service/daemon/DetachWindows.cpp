#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "service/core/Clock.h"
#include "service/core/Log.h"
#include "service/core/TimeText.h"
#include "service/core/WidePath.h"
#include "service/daemon/Detach.h"
#include "service/daemon/PidFile.h"
#include "service/daemon/RotatingLog.h"
#include "service/daemon/StartReport.h"

// Windows has no fork: the calling process starts this program again with the same command line,
// detached and without a console window, and hands it the write end of the start pipe through
// the environment. The new process sees it there and runs the service; the caller reads how the
// start went, as on Linux.

namespace prixolo::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

const wchar_t kReportVariable[] = L"PRIXOLO_SERVICE_START_REPORT";
// How long the background process waits for the caller to let go of the claim.
constexpr std::chrono::seconds kClaimHandOver{10};

struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    void Close() {
        if (value) CloseHandle(value);
        value = nullptr;
    }
};

void WriteAll(HANDLE pipe, const std::string& text) {
    DWORD written = 0;
    WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string UtcStamp(EpochMillis at) { return UtcTimeText(ToSeconds(at)) + " "; }

// Copies what the process writes to stdout and stderr into the log, a time before each line,
// until the write end is closed. Remembers the last line for the start report.
class LogPump {
  public:
    LogPump(RotatingLog& log, HANDLE readEnd, const Clock& clock)
        : log_(log), pipe_(readEnd), clock_(clock) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LogPump() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
        pipe_.Close();
    }
    const std::string& LastLine() const { return lastLine_; }

  private:
    void Run() {
        std::string pending;
        char buffer[4096];
        for (DWORD got = 0; ReadFile(pipe_.value, buffer, sizeof buffer, &got, nullptr) && got;) {
            pending.append(buffer, got);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                Line(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) Line(pending);
    }
    void Line(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            log_.Write(UtcStamp(clock_.Now()) + line + "\n");
        } catch (const std::exception&) {
            // A full disk must not stop the service; the line is lost.
        }
        if (!line.empty()) lastLine_ = line;
    }

    RotatingLog& log_;
    Handle pipe_;
    const Clock& clock_;
    std::string lastLine_;
    std::thread thread_;
};

// What std::cout and std::cerr write, written straight to a pipe.
class PipeBuffer : public std::streambuf {
  public:
    explicit PipeBuffer(HANDLE pipe) : pipe_(pipe) {}
    void Close() { pipe_.Close(); }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        DWORD written = 0;
        if (!pipe_.value ||
            !WriteFile(pipe_.value, data, static_cast<DWORD>(size), &written, nullptr)) {
            return 0;
        }
        return static_cast<std::streamsize>(written);
    }

  private:
    Handle pipe_;
};

// Points std::cout, std::cerr and std::clog at `pipe` through `buffer`. A process started
// without a console has C streams on no descriptor at all (stdout's is -2), which freopen does
// not mend, so the C++ streams, which the service's log and messages use, write to the pipe
// themselves. The C runtime's descriptors 1 and 2 go to the pipe as well, for what writes there.
void RedirectStreams(HANDLE pipe, std::optional<PipeBuffer>& buffer) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), pipe, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    buffer.emplace(copy);
    std::cout.rdbuf(&*buffer);
    std::cerr.rdbuf(&*buffer);
    std::clog.rdbuf(&*buffer);
}

// The streams write nowhere and the buffer lets go of its pipe.
void EndStreams(std::optional<PipeBuffer>& buffer) {
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    std::clog.rdbuf(nullptr);
    if (buffer) buffer->Close();
}

// Points the C runtime's stdout and stderr at `pipe`.
void RedirectOutput(HANDLE pipe) {
    for (const int fd : {1, 2}) {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), pipe, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        const int crt = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY | _O_BINARY);
        if (fd == 1) {
            freopen("NUL", "w", stdout);
        } else {
            freopen("NUL", "w", stderr);
        }
        _dup2(crt, fd);
        _close(crt);
        SetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
                     reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

void RedirectOutputToNothing() {
    const int nothing = _open("NUL", _O_WRONLY);
    _dup2(nothing, 1);
    _dup2(nothing, 2);
    _close(nothing);
}

// The claim, once the starting process has let go of it.
std::optional<BackgroundClaim> TakeHandedOverClaim(const std::string& pidFile) {
    const auto deadline = SteadyClock::now() + kClaimHandOver;
    for (;;) {
        std::optional<BackgroundClaim> claim = BackgroundClaim::Take(pidFile);
        if (claim || SteadyClock::now() >= deadline) return claim;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The background process: runs the service and reports how its start went on `report`.
int RunInBackground(const ServiceRun& runService, const DetachSettings& settings, HANDLE report) {
    std::optional<BackgroundClaim> claim;
    std::optional<RotatingLog> log;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    try {
        claim = TakeHandedOverClaim(settings.pidFile);
        if (!claim) throw std::runtime_error("另一个后台服务正在启动或运行");
        log.emplace(settings.logFile, settings.logBytes, settings.logFiles);
        if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw std::runtime_error("无法创建管道");
    } catch (const std::exception& error) {
        WriteAll(report, FailedLine(error.what()));
        CloseHandle(report);
        return 1;
    }
    std::optional<PipeBuffer> streams;
    RedirectOutput(writeEnd);
    RedirectStreams(writeEnd, streams);
    CloseHandle(writeEnd);
    const SystemClock clock;
    LogPump pump(*log, readEnd, clock);

    const auto pid = static_cast<pid_t>(GetCurrentProcessId());
    bool reported = false;
    const ListeningReport onListening = [&](const std::string& listen,
                                            const std::string& shownDatabase) {
        try {
            WritePidFile(settings.pidFile, {pid, listen, shownDatabase});
            WriteAll(report, ListeningLine(pid, listen));
        } catch (const std::exception& error) {
            LogError() << error.what();
            WriteAll(report, FailedLine(error.what()));
            // A service nobody can find or stop is of no use.
            CloseHandle(report);
            std::exit(1);
        }
        CloseHandle(report);
        reported = true;
    };
    const int code = runService(onListening);
    RemovePidFile(settings.pidFile, pid);
    std::cout.flush();
    std::cerr.flush();
    // Closing the last write ends lets the pump finish the log.
    EndStreams(streams);
    RedirectOutputToNothing();
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    pump.Join();
    if (!reported) {
        WriteAll(report, FailedLine(pump.LastLine()));
        CloseHandle(report);
    }
    return code;
}

// Reads the background process's report until it ends or the bound passes.
std::string ReadReport(HANDLE pipe, std::chrono::seconds bound) {
    std::string text;
    const auto deadline = SteadyClock::now() + bound;
    while (text.find('\n') == std::string::npos && SteadyClock::now() < deadline) {
        DWORD ready = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr)) break;  // it ended
        if (ready == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        char buffer[512];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(ready, sizeof buffer), &got, nullptr) || !got) {
            break;
        }
        text.append(buffer, got);
    }
    return text.substr(0, text.find('\n'));
}

// Starts this program again with this command line, detached, inheriting only `report`.
bool StartBackgroundProcess(HANDLE report) {
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, sizeof program / sizeof program[0]);
    if (length == 0 || length >= sizeof program / sizeof program[0]) return false;
    std::wstring commandLine = GetCommandLineW();

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    HANDLE inherited[] = {report};
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;

    SetEnvironmentVariableW(kReportVariable,
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(report)).c_str());
    PROCESS_INFORMATION started{};
    const bool ok = CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE,
                                   DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW |
                                       EXTENDED_STARTUPINFO_PRESENT,
                                   nullptr, nullptr, &startup.StartupInfo, &started);
    SetEnvironmentVariableW(kReportVariable, nullptr);
    DeleteProcThreadAttributeList(attributes);
    if (!ok) return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

// The start pipe's write end when this process is the background one.
std::optional<HANDLE> StartReportHandle() {
    wchar_t value[32];
    const DWORD length = GetEnvironmentVariableW(kReportVariable, value, 32);
    if (length == 0 || length >= 32) return std::nullopt;
    SetEnvironmentVariableW(kReportVariable, nullptr);  // not for what the service starts
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value, nullptr, 10)));
}

}  // namespace

int ServeDetached(const ServiceRun& runService, const DetachSettings& givenSettings) {
    DetachSettings settings = givenSettings;
    settings.pidFile =
        std::filesystem::absolute(std::filesystem::u8path(settings.pidFile)).u8string();
    settings.logFile =
        std::filesystem::absolute(std::filesystem::u8path(settings.logFile)).u8string();
    if (const std::optional<HANDLE> report = StartReportHandle()) {
        return RunInBackground(runService, settings, *report);
    }

    std::optional<BackgroundClaim> claim = ClaimBackgroundStart(settings.pidFile);
    if (!claim) return 1;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        LogError() << "无法创建管道";
        return 1;
    }
    Handle reading(readEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::cout.flush();
    std::cerr.flush();
    const bool started = StartBackgroundProcess(writeEnd);
    CloseHandle(writeEnd);
    claim.reset();  // the background process takes it over
    if (!started) {
        LogError() << "无法创建后台进程: " << SystemMessage(GetLastError());
        return 1;
    }
    const std::string line = ReadReport(reading.value, settings.startBound);

    return ShowStartReport(line, settings);
}

}  // namespace prixolo::service
