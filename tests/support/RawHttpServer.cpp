/*
 * Answers connections one after another on a single thread: read the head, record it, ask the
 * responder for the whole reply, send it and close. Tests read the recorded heads from their own
 * thread, so a mutex guards that list. The static helpers build replies and pick heads apart.
 */
#include "tests/support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace prixolo {
namespace {

constexpr int kPollMs = 50;

// Taking unsigned char matters, as tolower is undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
    // Set before joining; an idle loop sees it within one poll.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

// Returns a copy, so the caller can inspect it while the server goes on recording.
std::vector<std::string> RawHttpServer::Heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void RawHttpServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void RawHttpServer::Answer(int connection) {
    const std::string head = ReadRequestHead(connection, stopping_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before replying, so a client that has its answer will find its request in
        // Heads().
        heads_.push_back(head);
    }
    const std::string reply = responder_(head);
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t wrote =
            ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<size_t>(wrote);
    }
}

// Each extra header must end in its own line break, as in "X-A: 1\r\n", because only the blank
// line is added after them.
std::string RawHttpServer::Response(const std::string& statusLine, const std::string& body,
                                    const std::string& extraHeaders) {
    return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string RawHttpServer::RequestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

std::string RawHttpServer::Header(const std::string& head, const std::string& name) {
    // The leading line break ties the name to the start of a line, so "Host" does not match inside
    // "X-Host:".
    const std::string wanted = "\r\n" + Lower(name) + ":";
    const std::string lowered = Lower(head);
    // Lowering keeps the length, so this position also holds in the original head, whose value
    // keeps its case.
    const size_t at = lowered.find(wanted);
    if (at == std::string::npos) return {};
    size_t start = at + wanted.size();
    while (start < head.size() && head[start] == ' ') ++start;
    return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace prixolo
