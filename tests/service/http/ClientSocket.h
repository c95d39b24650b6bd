#pragma once

// A plain TCP connection to 127.0.0.1 for tests that speak HTTP byte by byte; every wait is
// bounded.

#include <chrono>
#include <string>

#include "tests/support/TestSockets.h"

namespace prixolo::service {

class ClientSocket {
  public:
    explicit ClientSocket(int port) : fd_(ConnectToLoopback(port)) {}
    ~ClientSocket() {
        if (fd_ >= 0) CloseSocket(fd_);
    }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // -1 when the connection could not be made.
    int Fd() const { return fd_; }
    // Whether the server has closed its end: waits up to `bound` for the end of the stream.
    bool ClosedByServer(std::chrono::milliseconds bound) const {
        if (!WaitReadable(fd_, static_cast<int>(bound.count()))) return false;
        char byte;
        return ReceiveNow(fd_, &byte, 1) <= 0;
    }
    // All of `bytes` within `bound`, or false (also when the server closed early).
    bool Send(const std::string& bytes,
              std::chrono::milliseconds bound = std::chrono::seconds(30)) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < bytes.size()) {
            const long put = SendNow(fd_, bytes.data() + sent, bytes.size() - sent);
            if (put == kSocketFailed) return false;
            if (put > 0) {
                sent += static_cast<std::size_t>(put);
                continue;
            }
            const int left = MsLeft(deadline);
            if (left == 0 || !WaitWritable(fd_, left)) return false;
        }
        return fd_ >= 0;
    }
    // What arrives until `enough` is in it, the server closes, or `bound` passes; with an
    // empty `enough`, all until the server closes.
    std::string ReadUntil(const std::string& enough, std::chrono::milliseconds bound) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (fd_ >= 0 && (enough.empty() || got.find(enough) == std::string::npos)) {
            const int left = MsLeft(deadline);
            if (left == 0 || !WaitReadable(fd_, left)) break;
            char buffer[8192];
            const long read = ReceiveNow(fd_, buffer, sizeof buffer);
            if (read == kSocketWouldBlock) continue;
            if (read <= 0) break;
            got.append(buffer, static_cast<std::size_t>(read));
        }
        return got;
    }
    std::string ReadAll(std::chrono::milliseconds bound) const { return ReadUntil("", bound); }

  private:
    static int MsLeft(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    int fd_;
};

}  // namespace prixolo::service
