#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/TestSockets.h"

namespace prixolo {

// A server on 127.0.0.1 that hands each connection, once its request head has arrived, to a
// handler that may misbehave at will: answer half, stall, reset, send forever. Every connection
// gets its own thread, so a stalled one does not hold up the next request.
class HostileHttpServer {
  public:
    class Connection {
      public:
        Connection(int socket, std::string head, const std::atomic<bool>& stopping)
            : socket_(socket), head_(std::move(head)), stopping_(stopping) {}
        // Closes the connection in order unless it was reset.
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        // The path of the request line, query included.
        std::string Path() const;

        // Sends all of bytes; false when the peer has gone or the server is stopping.
        bool Send(const std::string& bytes);
        // Ends the connection with a TCP reset instead of an orderly close.
        void Reset();
        // Returns once the peer has closed its end or the server is stopping; reads and drops
        // anything the peer sends meanwhile.
        void WaitForPeerClose();
        // Whether the server is stopping, for handlers that wait between sends.
        bool Stopping() const { return stopping_; }

      private:
        int socket_;
        std::string head_;
        const std::atomic<bool>& stopping_;
    };

    using Handler = std::function<void(Connection&)>;

    explicit HostileHttpServer(Handler handler);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    std::string Host() const { return LoopbackHost(port_); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }
    // Connections accepted so far.
    int Accepted() const { return accepted_; }

  private:
    void Serve();
    void Handle(int socket);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::list<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace prixolo
