#pragma once

// The real prixolo-service program as a child process, for tests that need a process boundary:
// a restart, a kill -9, the admin commands' exit codes. Starting, stopping and waiting for it
// differ by system (ServiceProcessPosix.cpp, ServiceProcessWindows.cpp); talking to it does not.

#include <sys/types.h>

#include <string>
#include <vector>

namespace prixolo::service {

// What a finished command printed and returned.
struct CommandResult {
    int exitCode = -1;  // -1 when it did not end within the bound
    std::string out;
    std::string err;
};

// Runs prixolo-service with the arguments, up to 60 seconds.
CommandResult RunServiceCommand(const std::vector<std::string>& arguments,
                                const std::string& standardInput = "");
// The same with its standard output going to the file `outputPath` (e.g. /dev/full); `out` of
// the result stays empty.
CommandResult RunServiceCommandWritingTo(const std::string& outputPath,
                                         const std::vector<std::string>& arguments);

class ServiceProcess {
  public:
    // Starts `prixolo-service serve` with the arguments (add "--listen 127.0.0.1:0" for a free
    // port) and waits, up to 30 seconds, until it listens. Throws std::runtime_error otherwise.
    // A non-zero `openFileLimit` is the child's soft and hard limit of open descriptors.
    explicit ServiceProcess(const std::vector<std::string>& serveArguments, int openFileLimit = 0);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int Port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    pid_t Pid() const { return pid_; }

    // A clean stop (SIGTERM; on Windows the stop event `stop` raises), then a forced end after
    // 10 seconds. Returns the exit code (128 + SIGKILL if it was forced).
    int Stop();
    // SIGKILL (TerminateProcess) at once.
    void Kill();
#ifndef _WIN32
    void SendSignal(int signal) const;
#endif
    // The memory the process holds in RAM, in kB; -1 when it cannot be read.
    long ResidentKilobytes() const;

  private:
    // Starts the program with its standard output into stdoutPipe_.
    void Start(const std::vector<std::string>& arguments, int openFileLimit);
    // Reads what the program prints until it says where it listens; throws when it does not.
    void AwaitListening();
    // Bytes of its standard output within timeoutMs: their count, 0 once it ended, -1 for none.
    long ReadOutput(char* buffer, std::size_t size, int timeoutMs);
    int WaitForExit(int timeoutMs);

    pid_t pid_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;
    void* stdoutPipe_ = nullptr;
#else
    int stdoutPipe_ = -1;
#endif
    int port_ = 0;
};

// Ends the process at once (SIGKILL, TerminateProcess); for services a failed test left behind.
void KillProcess(pid_t pid);
#ifdef _WIN32
// The id of a process that ran a moment ago and has ended.
pid_t EndedProcessId();
#endif

// A plain HTTP/1.1 GET of `target` on 127.0.0.1:port, "Connection: close". Returns the whole
// answer (status line, headers, body), or what arrived within 30 seconds.
std::string HttpGet(int port, const std::string& target);
// The body of an answer from HttpGet; empty when there is none.
std::string BodyOf(const std::string& answer);
// Sends raw bytes and returns what arrived until the server closed, within 30 seconds.
std::string RawExchange(int port, const std::string& request);

}  // namespace prixolo::service
