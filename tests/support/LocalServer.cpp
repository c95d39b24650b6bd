/*
 * Binds on the caller's thread, so the port is known before listening begins on a second one.
 */
#include "tests/support/LocalServer.h"

#include <chrono>
#include <stdexcept>

namespace prixolo {

LocalServer::LocalServer() = default;

LocalServer::~LocalServer() { Stop(); }

// Returns once the server is running, so requests can follow at once.
void LocalServer::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a local test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A second call finds nothing to join and does nothing.
void LocalServer::Stop() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

}  // namespace prixolo
