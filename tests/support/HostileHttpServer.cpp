/*
 * Runs one acceptor thread that starts a worker thread per connection; the worker reads the
 * request head, wraps it with the socket in a Connection and calls the handler. The threads share
 * stopping_, which the waiting loops check between short polls. Handlers must return once it is
 * set, because the destructor joins every worker.
 */
#include "tests/support/HostileHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace prixolo {
namespace {

// Longest single poll in milliseconds, and so roughly how late a waiting loop notices stopping_.
constexpr int kPollMs = 20;

// Must be called straight after the failed call, before anything else can change errno.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

// For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so four characters from 4 give "/a?b".
// Without a second space the rest of the head is returned.
std::string HostileHttpServer::Connection::Path() const {
    const size_t start = head_.find(' ');
    if (start == std::string::npos) return {};
    const size_t end = head_.find(' ', start + 1);
    return head_.substr(start + 1, end == std::string::npos ? end : end - start - 1);
}

bool HostileHttpServer::Connection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (socket_ < 0 || stopping_) return false;
        pollfd writable{socket_, POLLOUT, 0};
        // A timeout means the peer is not reading; going round again rechecks stopping_ instead of
        // blocking in send.
        if (::poll(&writable, 1, kPollMs) <= 0) continue;
        if (writable.revents & (POLLERR | POLLHUP)) return false;
        const ssize_t wrote =
            ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote < 0 && !WouldBlock()) return false;
        if (wrote > 0) sent += static_cast<size_t>(wrote);
    }
    return true;
}

HostileHttpServer::Connection::~Connection() {
    if (socket_ < 0) return;
    ::shutdown(socket_, SHUT_WR);
    ::close(socket_);
}

void HostileHttpServer::Connection::Reset() {
    if (socket_ < 0) return;
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    const linger abort{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket_);
    // Keeps the destructor from closing the descriptor again, and makes later sends fail.
    socket_ = -1;
}

void HostileHttpServer::Connection::WaitForPeerClose() {
    char buffer[4096];
    while (socket_ >= 0 && !stopping_) {
        pollfd readable{socket_, POLLIN, 0};
        if (::poll(&readable, 1, kPollMs) <= 0) continue;
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && !WouldBlock())) return;
    }
}

HostileHttpServer::HostileHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ListenOnLoopback(port_);
    acceptor_ = std::thread([this] { Serve(); });
}

HostileHttpServer::~HostileHttpServer() {
    // Must come before the joins, or the acceptor would loop forever.
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    // The acceptor has stopped, so the list no longer grows.
    for (std::thread& worker : workers_) worker.join();
    ::close(listener_);
}

void HostileHttpServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) continue;
        ++accepted_;
        const std::lock_guard<std::mutex> lock(mutex_);
        workers_.emplace_back([this, socket] { Handle(socket); });
    }
}

void HostileHttpServer::Handle(int socket) {
    Connection connection(socket, ReadRequestHead(socket, stopping_), stopping_);
    handler_(connection);
}

}  // namespace prixolo
