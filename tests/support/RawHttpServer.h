#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSockets.h"

namespace prixolo {

// A minimal HTTP server on 127.0.0.1 that records every request head exactly as it arrived on the
// wire and answers with whatever bytes the responder returns (one request per connection).
// Unlike a full server library it never decodes or normalises the request line.
class RawHttpServer {
  public:
    using Responder = std::function<std::string(const std::string& head)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string Host() const { return LoopbackHost(port_); }
    std::vector<std::string> Heads() const;

    // A complete response with a Content-Length and "Connection: close".
    static std::string Response(const std::string& statusLine, const std::string& body,
                                const std::string& extraHeaders = {});
    // The first line of a request head, without its CR LF.
    static std::string RequestLine(const std::string& head);
    // The value of a header (name matched without regard to case), or "" when absent.
    static std::string Header(const std::string& head, const std::string& name);

  private:
    void Serve();
    void Answer(int connection);

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

}  // namespace prixolo
