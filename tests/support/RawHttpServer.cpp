/*
 * Serves one connection at a time on a single thread: it stores the request head, asks the
 * responder for the reply bytes, sends them and closes the connection. Because the responder runs
 * on that thread, a slow one delays the requests after it. The mutex guards only the stored heads,
 * which a test may copy out while the server runs.
 */
#include "tests/support/RawHttpServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace prixolo {
namespace {

constexpr int kPollMs = 50;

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
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    CloseSocket(listener_);
}

std::vector<std::string> RawHttpServer::Heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void RawHttpServer::Serve() {
    while (!stopping_) {
        if (!WaitReadable(listener_, kPollMs)) continue;
        const int connection = AcceptConnection(listener_);
        if (connection < 0) continue;
        Answer(connection);
        CloseSocket(connection);
    }
}

void RawHttpServer::Answer(int connection) {
    const std::string head = ReadRequestHead(connection, stopping_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the responder runs, so a client that has its answer finds its head in
        // Heads().
        heads_.push_back(head);
    }
    const std::string reply = responder_(head);
    size_t sent = 0;
    while (sent < reply.size() && !stopping_) {
        if (!WaitWritable(connection, kPollMs)) continue;
        const long wrote = SendNow(connection, reply.data() + sent, reply.size() - sent);
        if (wrote == kSocketFailed || wrote == 0) break;
        // Any other negative result leaves sent as it is, and the loop waits for the socket again.
        if (wrote > 0) sent += static_cast<size_t>(wrote);
    }
}

std::string RawHttpServer::Response(const std::string& statusLine, const std::string& body,
                                    const std::string& extraHeaders) {
    return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string RawHttpServer::RequestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

std::string RawHttpServer::Header(const std::string& head, const std::string& name) {
    // The leading CR LF ties the match to the start of a line, so "Host" is not found inside
    // "X-Host:".
    const std::string wanted = "\r\n" + Lower(name) + ":";
    const std::string lowered = Lower(head);
    // Lower keeps the length, so an offset found in the lowered copy also holds in head.
    const size_t at = lowered.find(wanted);
    if (at == std::string::npos) return {};
    size_t start = at + wanted.size();
    while (start < head.size() && head[start] == ' ') ++start;
    return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace prixolo
