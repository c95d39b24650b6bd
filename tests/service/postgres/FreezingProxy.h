#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/store/postgres/PgConnection.h"

namespace prixolo::service::testing {

// A TCP relay on 127.0.0.1 in front of another address. Its connections can be frozen: a frozen
// connection stays open on both sides and passes nothing on, as when the network path to a
// server goes dead without a word. Connections made after a freeze pass data as usual.
class FreezingProxy {
  public:
    FreezingProxy(const std::string& upstreamAddress, int upstreamPort);
    ~FreezingProxy();
    FreezingProxy(const FreezingProxy&) = delete;
    FreezingProxy& operator=(const FreezingProxy&) = delete;

    int Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }
    // Once this returns, no connection open now passes another byte.
    void FreezeOpenConnections();

  private:
    struct Relay {
        int client = -1;
        int upstream = -1;
        bool frozen = false;
        bool closed = false;
    };
    void Run();
    void Accept();
    // Passes what `from` holds to `to`; false when either side is gone.
    static bool Pass(int from, int to);

    std::string upstreamAddress_;
    int upstreamPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    int stop_ = -1;  // an eventfd
    std::atomic<int> accepted_{0};
    std::mutex mutex_;  // guards relays_ against FreezeOpenConnections
    std::vector<std::unique_ptr<Relay>> relays_;
    std::thread thread_;
};

// A proxy in front of the server `connection` reaches, or nothing when it is not reached over TCP.
std::unique_ptr<FreezingProxy> ProxyInFrontOf(PgConnection& connection);

// `uri` with the proxy's host and port added: libpq takes the later of two, so every connection
// opened from it goes through the proxy.
std::string UriThrough(const std::string& uri, const FreezingProxy& proxy);

}  // namespace prixolo::service::testing
