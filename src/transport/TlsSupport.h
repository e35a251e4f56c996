#pragma once
// The OpenSSL pieces behind TlsChannel (transport-internal): contexts,
// connections over a descriptor, the public-key pin and the reading of a
// failed handshake.

#include <openssl/ssl.h>

#include <memory>
#include <string>

#include "transport/TlsChannel.h"

namespace ostiva {

struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// TLS 1.2 or newer, no renegotiation; with the system's trust store and
// peer verification unless a pin is set (the pin is checked after the
// handshake, before a byte of the session is sent).
SslContextPtr MakeClientContext(const TlsClientOptions& options);
// A connection of `context` on `fd` (not owned), with the name or address
// to verify and SNI for a name.
SslPtr MakeClientConnection(SSL_CTX* context, int fd, const TlsClientOptions& options);
// A connection of `context` on `fd` whose writes never raise SIGPIPE.
SslPtr MakeConnection(SSL_CTX* context, int fd);

bool PeerKeyMatchesPin(SSL* ssl, const std::string& pin);

// Why a handshake failed, from the verification result and the library's
// error queue.
TlsOutcome ClassifyHandshakeFailure(SSL* ssl, int sslError);
// True when the error queue says the peer closed without close_notify.
bool IsUnexpectedEof();

}  // namespace ostiva
