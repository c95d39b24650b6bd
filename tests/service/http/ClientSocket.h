#pragma once

// A plain TCP connection to 127.0.0.1 for tests that speak HTTP byte by byte; every wait is
// bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace prixolo::service {

class ClientSocket {
  public:
    explicit ClientSocket(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ClientSocket() {
        if (fd_ >= 0) close(fd_);
    }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // -1 when the connection could not be made.
    int Fd() const { return fd_; }
    // Whether the server has closed its end: waits up to `bound` for the end of the stream.
    bool ClosedByServer(std::chrono::milliseconds bound) const {
        pollfd poller{fd_, POLLIN, 0};
        if (poll(&poller, 1, static_cast<int>(bound.count())) <= 0) return false;
        char byte;
        return recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    // All of `bytes`, or false.
    bool Send(const std::string& bytes) const {
        return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(bytes.size());
    }
    // What arrives until `enough` is in it, the server closes, or `bound` passes.
    std::string ReadUntil(const std::string& enough, std::chrono::milliseconds bound) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (fd_ >= 0 && got.find(enough) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd poller{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t read = recv(fd_, buffer, sizeof buffer, 0);
            if (read <= 0) break;
            got.append(buffer, static_cast<std::size_t>(read));
        }
        return got;
    }

  private:
    int fd_;
};

}  // namespace prixolo::service
