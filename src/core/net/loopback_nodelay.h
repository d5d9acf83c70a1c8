#pragma once

#include <QtGlobal>

namespace kolvex {

// Turns Nagle's algorithm off on this process's TCP connections to 127.0.0.1 / ::1 on `port`.
//
// Qt's HTTP client writes a request body in 16 KiB pieces and never sets TCP_NODELAY, so the
// last, partial piece of an upload waits for the receiver's delayed ACK (about 40 ms on Linux)
// on most adds. The sockets are Qt's own and not reachable through its API; a kept-alive
// connection found here keeps the option for the requests that follow. Returns how many
// connections were changed.
int disableNagleOnLoopback(quint16 port);

}  // namespace kolvex
