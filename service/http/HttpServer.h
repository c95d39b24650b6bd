#pragma once

// The HTTP front: Boost.Beast over Boost.Asio. Accepts and reads on a few I/O threads with
// keep-alive; answers are worked out on a separate pool, because they read the store and must not
// hold up other connections meanwhile.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/http/RequestHandler.h"

namespace prixolo::service {

struct ListenAddress {
    std::string host = "127.0.0.1";
    unsigned short port = 18080;
};

// "HOST:PORT"; throws std::invalid_argument with a message for the user.
ListenAddress ParseListenAddress(const std::string& text);

struct FrontSettings {
    int ioThreads = 2;
    int answerThreads = 8;
    // Client connections open at once; fewer when the open-file limit would not hold them.
    std::size_t mostConnections = 4096;
};

// The listen address could not be taken (in use, not ours, no permission); what() says why.
class ListenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpServer {
  public:
    // Binds at once (throws ListenError when the address cannot be taken).
    HttpServer(RequestHandler& routes, const ListenAddress& address, const FrontSettings& settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    unsigned short Port() const;
    void Start();
    // Runs `onHangUp` on SIGHUP; returns after SIGINT or SIGTERM. `onReady` runs once the
    // signals are caught, so nothing that waits for it can kill the process with a signal early.
    void RunUntilSignalled(const std::function<void()>& onReady,
                           const std::function<void()>& onHangUp);
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prixolo::service
