#pragma once

// Opens a TCP socket listening on 127.0.0.1 at a free port and returns it, with the port in
// port. Throws std::runtime_error when that fails. The caller closes the socket.
int ListenOnLoopback(int& port);
