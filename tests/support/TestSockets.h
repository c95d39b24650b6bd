#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// Socket helpers shared by the test servers and the tests, over POSIX sockets or Winsock. A
// socket is an int on both (Winsock's handles are small numbers).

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

// Whether the socket can be read (or written) within milliseconds; a socket whose peer has gone
// counts as ready, so the next call tells.
bool WaitReadable(int socket, int milliseconds);
bool WaitWritable(int socket, int milliseconds);

// What SendNow and ReceiveNow give besides a count of bytes.
constexpr long kSocketWouldBlock = -2;
constexpr long kSocketFailed = -1;

// Sends or receives what can be at once, never blocking and never raising SIGPIPE: the bytes
// moved, kSocketWouldBlock, kSocketFailed, or for ReceiveNow 0 once the peer has closed.
long SendNow(int socket, const char* data, std::size_t size);
long ReceiveNow(int socket, char* buffer, std::size_t size);

// What WaitReady found: nothing within the time, something to read (or the peer gone), or room
// to write.
enum class SocketReady { kNo, kReadable, kWritable };
// Waits for the socket to be readable, or also writable when forWriting; readable wins.
SocketReady WaitReady(int socket, bool forWriting, int milliseconds);

// A non-blocking connection to 127.0.0.1:port, or -1 when none could be made.
int ConnectToLoopback(int port);

// A connection waiting on the listener, non-blocking, or -1.
int AcceptConnection(int listener);
// Ends sending in order, leaving the socket open for reading.
void ShutdownSending(int socket);
// Closes the socket; with a reset, the peer sees the connection reset rather than closed.
void CloseSocket(int socket);
void ResetAndClose(int socket);

}  // namespace prixolo
