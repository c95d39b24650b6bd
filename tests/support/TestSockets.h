#pragma once

#include <atomic>
#include <string>

// Socket helpers shared by the test servers and the tests.

namespace prixolo {

// Opens a TCP socket listening on 127.0.0.1 at a free port and returns it, with the port in
// port. Throws std::runtime_error when that fails. The caller closes the socket.
int ListenOnLoopback(int& port);

// A port on 127.0.0.1 that nothing listens on: a connection to it is refused at once.
int ClosedPort();

// "127.0.0.1:<port>", usable as a host setting.
std::string LoopbackHost(int port);

// Reads a request head up to the blank line that ends it. Gives up after five seconds of
// silence, when the peer closes, or when stopping is set; returns what arrived.
std::string ReadRequestHead(int socket, const std::atomic<bool>& stopping);

}  // namespace prixolo
