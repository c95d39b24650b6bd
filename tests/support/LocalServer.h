#pragma once

#include <string>
#include <thread>

#include <httplib.h>

#include "tests/support/TestSockets.h"

namespace prixolo {

// An HTTP server on 127.0.0.1 at a free port, running on its own thread for the test's lifetime.
// Register handlers on Server() before calling Start().
class LocalServer {
  public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& Server() { return server_; }
    void Start();
    void Stop();

    // "127.0.0.1:PORT", usable as a host setting.
    std::string Host() const { return LoopbackHost(port_); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace prixolo
