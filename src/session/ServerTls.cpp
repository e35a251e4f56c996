#include "session/ServerTls.h"

#include "transport/SocketIPv4.h"
#include "util/Utf.h"

namespace ostiva {

bool StartServerTls(SocketIPv4& socket, RouteKind route, const ServerTlsTarget& target,
                    FailureReason* reason) {
    // No delay from here on: the handshake's last flight and the key
    // exchange go out back to back, and Nagle would hold the second for the
    // server's delayed acknowledgement.
    socket.SetNoDelay();
    TlsClientOptions options;
    options.serverName = ToUtf8(target.host);
    options.pin = ToUtf8(target.pin);
    options.handshakeMs = target.handshakeMs;
    *reason = FailureReason{};
    reason->route = route;
    reason->step = FailureStep::Tls;
    reason->host = options.serverName;
    reason->port = target.port;
    if (!options.pin.empty() && !IsWellFormedPin(options.pin)) {
        // A pin that cannot match anything is a pin mismatch before a byte
        // is sent, not a silent check by name.
        reason->cause = FailureCause::TlsPinMismatch;
        reason->detail = "tls_pin";
        return false;
    }
    TlsOutcome outcome = socket.StartTls(options);
    if (outcome.ok) return true;
    // The library's own words (outcome.detail) stay out: they are English
    // only, and the cause says what the technician can act on.
    reason->cause = outcome.cause;
    return false;
}

}  // namespace ostiva
