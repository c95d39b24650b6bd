#pragma once

// The background service's pid file: which process serves, where it listens and on which
// database, for `status` and `stop`.

#include <sys/types.h>

#include <optional>
#include <string>

namespace prixolo::service {

struct PidFileContent {
    pid_t pid = 0;
    std::string listen;    // host:port
    std::string database;  // as logs may show it (no password)
};

// $XDG_RUNTIME_DIR/prixolo/service.pid, else service.pid in the data directory.
std::string DefaultPidFilePath();

// Writes through a temporary file and a rename, so a reader never sees half a file. Throws
// std::runtime_error with a message when it cannot.
void WritePidFile(const std::string& path, const PidFileContent& content);

// The content when the file exists, is well formed and names a live prixolo-service process
// while the background claim is held; a stale or foreign one reads as nothing.
std::optional<PidFileContent> ReadLivePidFile(const std::string& path);

// Removes the file only when it still names `pid`, so a newer service's file stays.
void RemovePidFile(const std::string& path, pid_t pid);

// True while the process exists and is not a zombie waiting for its parent.
bool ProcessAlive(pid_t pid);
// True when the process runs this program: a recycled pid may now belong to anything.
bool IsServiceProgram(pid_t pid);

// The claim to be the one background service of a pid file: a lock on PIDFILE.lock, taken before
// the start. The background process inherits the descriptor and holds the lock for its life; the
// kernel lets go of it however that ends, a failed start included. So of two starts at once one
// gets the claim, and the other sees it taken even before the first has written its pid file.
class BackgroundClaim {
  public:
    // The claim, or nothing when another process holds it. Throws std::runtime_error with a
    // message when the lock file cannot be made.
    static std::optional<BackgroundClaim> Take(const std::string& pidFile);
    ~BackgroundClaim();
    BackgroundClaim(BackgroundClaim&& other) noexcept : fd_(other.fd_) { other.fd_ = kNone; }
    BackgroundClaim& operator=(BackgroundClaim&& other) noexcept;
    BackgroundClaim(const BackgroundClaim&) = delete;

#ifdef _WIN32
    // A HANDLE. Windows has no fork: the background process takes the claim anew once the
    // starting one lets go of it (see DetachWindows.cpp).
    using Descriptor = void*;
    static constexpr Descriptor kNone = nullptr;
#else
    using Descriptor = int;
    static constexpr Descriptor kNone = -1;
#endif
    // The descriptor the background process must keep open.
    Descriptor Fd() const { return fd_; }

  private:
    explicit BackgroundClaim(Descriptor fd) : fd_(fd) {}
    Descriptor fd_;
};

// The claim for starting a new background service of `pidFile`. When none may start (one
// runs, another is starting, or the lock file cannot be made) it logs why and gives nothing.
std::optional<BackgroundClaim> ClaimBackgroundStart(const std::string& pidFile);

}  // namespace prixolo::service
