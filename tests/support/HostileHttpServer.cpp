/*
 * Accepts loopback connections on one thread and runs the test's handler for each on a thread of
 * its own, passing it a Connection that owns the socket. The loops here poll in 20 ms slices, so
 * they notice the shared stopping flag soon after the destructor sets it. A handler that loops or
 * waits by itself has to check Stopping(), because the destructor joins every worker.
 */
#include "tests/support/HostileHttpServer.h"

#include <stdexcept>

namespace prixolo {
namespace {

constexpr int kPollMs = 20;

}  // namespace

std::string HostileHttpServer::Connection::Path() const {
    const size_t start = head_.find(' ');
    if (start == std::string::npos) return {};
    const size_t end = head_.find(' ', start + 1);
    // For "GET /a?b=1 HTTP/1.1" start is 3 and end is 10, which gives the six characters "/a?b=1";
    // without a second space the rest of the head is taken.
    return head_.substr(start + 1, end == std::string::npos ? end : end - start - 1);
}

bool HostileHttpServer::Connection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (socket_ < 0 || stopping_) return false;
        if (!WaitWritable(socket_, kPollMs)) continue;
        const long wrote = SendNow(socket_, bytes.data() + sent, bytes.size() - sent);
        if (wrote == kSocketFailed) return false;
        if (wrote > 0) sent += static_cast<size_t>(wrote);
    }
    return true;
}

HostileHttpServer::Connection::~Connection() {
    if (socket_ < 0) return;
    ShutdownSending(socket_);
    CloseSocket(socket_);
}

void HostileHttpServer::Connection::Reset() {
    if (socket_ < 0) return;
    ResetAndClose(socket_);
    // Marks the socket as gone, so that the destructor does not close it again and a later Send of
    // any bytes returns false.
    socket_ = -1;
}

void HostileHttpServer::Connection::WaitForPeerClose() {
    char buffer[4096];
    while (socket_ >= 0 && !stopping_) {
        if (!WaitReadable(socket_, kPollMs)) continue;
        const long got = ReceiveNow(socket_, buffer, sizeof buffer);
        if (got == 0 || got == kSocketFailed) return;
    }
}

HostileHttpServer::HostileHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ListenOnLoopback(port_);
    acceptor_ = std::thread([this] { Serve(); });
}

HostileHttpServer::~HostileHttpServer() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    // The acceptor has stopped, so the list no longer grows.
    for (std::thread& worker : workers_) worker.join();
    CloseSocket(listener_);
}

void HostileHttpServer::Serve() {
    while (!stopping_) {
        if (!WaitReadable(listener_, kPollMs)) continue;
        const int socket = AcceptConnection(listener_);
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
