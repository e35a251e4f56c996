#pragma once
// Starting TLS to the session server on a connection a route has just
// opened: the one way the login and the connection test do it, so both
// verify the same way and fail with the same typed reason. Never a plain
// fallback: on failure the caller ends the connection.

#include <cstdint>
#include <string>

#include "session/Route.h"
#include "util/FailureReason.h"

namespace ostiva {

class SocketIPv4;

struct ServerTlsTarget {
    std::u16string host;  // svr_addr as configured: verified, and SNI for a name
    uint16_t port = 0;
    std::u16string pin;  // tls_pin, or empty
    int handshakeMs = 30000;
};

// Starts TLS on `socket` (connected through `route`). True when the server
// was verified; else `reason` holds the route, step Tls, the server and the
// typed cause (a malformed pin is a pin mismatch before a byte is sent).
// Throws SocketException when the socket refuses TCP_NODELAY.
bool StartServerTls(SocketIPv4& socket, RouteKind route, const ServerTlsTarget& target,
                    FailureReason* reason);

}  // namespace ostiva
