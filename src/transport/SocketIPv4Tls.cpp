// SocketIPv4's TLS operations: starting TLS on the connected handle in
// either role and handing the TLS state to another socket object.

#include "transport/SocketIPv4.h"

namespace ostiva {

TlsOutcome SocketIPv4::StartTls(const TlsClientOptions& options) {
    int fd = GetHandle();
    if (fd == kNoSocket) return TlsOutcome{false, FailureCause::SystemError, {}};
    if (shutdownRequested_.load()) return TlsOutcome{false, FailureCause::Cancelled, {}};
    std::unique_ptr<TlsChannel> channel;
    TlsOutcome outcome = TlsChannel::Connect(fd, options, &channel);
    // A shutdown from another thread ends the handshake as a closed
    // connection; it was the technician's cancel.
    if (!outcome.ok && shutdownRequested_.load()) outcome.cause = FailureCause::Cancelled;
    if (outcome.ok) AdoptTls(std::move(channel));
    return outcome;
}

TlsOutcome SocketIPv4::AcceptTls(const TlsServerContext& context, int handshakeMs, int sendMs) {
    int fd = GetHandle();
    if (fd == kNoSocket) return TlsOutcome{false, FailureCause::SystemError, {}};
    std::unique_ptr<TlsChannel> channel;
    TlsOutcome outcome = TlsChannel::Accept(fd, context, handshakeMs, &channel);
    if (outcome.ok) AdoptTls(std::move(channel), sendMs);
    return outcome;
}

void SocketIPv4::AdoptTls(std::unique_ptr<TlsChannel> tls, int sendMs) {
    tls_ = std::move(tls);
    tlsSendMs_ = sendMs;
}

}  // namespace ostiva
