#pragma once
// TLS over an already connected socket (OpenSSL 3): the console's side,
// which verifies the server, and the bundled server's side, which presents
// its certificate. SocketIPv4 owns one once TLS is started on it and sends
// and receives through it from then on, so everything above the socket
// (the key exchange, the login, the receive loop, the server's dialogue)
// reads and writes exactly as it does on a plain connection.
//
// Verification (the console's side) is one of two, never none:
//   - no pin: the chain against the system's trust store (OpenSSL's default
//     paths, which honour SSL_CERT_FILE and SSL_CERT_DIR) and the
//     certificate's name against the server's name or IPv4 address;
//   - a pin "sha256//BASE64": the SHA-256 of the server certificate's public
//     key (its DER SubjectPublicKeyInfo) must equal it, whatever the chain.
//
// Threads: the socket is switched to non-blocking mode and every OpenSSL
// call on the connection happens under one lock, while the waits for the
// socket (poll) happen outside it; so one thread may send while another
// receives, and a shutdown(2) of the descriptor from any thread wakes a
// blocked receive or handshake.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/FailureReason.h"

struct ssl_st;
struct ssl_ctx_st;

namespace ostiva {

// What a connection negotiated and what the server presented: for the
// technician's connection test and the logs. Empty before a handshake.
struct TlsFacts {
    std::string protocol;  // "TLSv1.3"
    std::string cipher;    // "TLS_AES_256_GCM_SHA384"
    std::string subject;   // the server certificate's subject, RFC 2253 ("CN=...")
    std::string issuer;    // its issuer, the same way
    std::string notAfter;  // its expiry, "YYYY-MM-DD HH:MM:SS UTC"
};

// How a handshake ended. `cause` is only meaningful when !ok: one of the
// TLS causes of FailureCause, or TimedOut, Cancelled, ConnectionClosed.
// `detail` is a short protocol word from the library ("wrong version
// number"), never a secret.
struct TlsOutcome {
    bool ok = false;
    FailureCause cause = FailureCause::TlsHandshakeFailed;
    std::string detail;
};

// The console's wishes for one connection.
struct TlsClientOptions {
    // The server's name or IPv4 address as configured: checked against the
    // certificate, and sent as SNI when it is a name.
    std::string serverName;
    // Empty, or "sha256//" and the Base64 of 32 bytes.
    std::string pin;
    int handshakeMs = 30000;
};

// True when `pin` has the form "sha256//" + Base64 of a SHA-256 value.
bool IsWellFormedPin(std::string_view pin);

// The pin of a PEM certificate's public key ("sha256//..."); nothing when it
// cannot be read. The same value as the README's openssl commands print.
std::optional<std::string> PinOfCertificatePem(std::string_view pem);

// The server's certificate and key, loaded once and shared by every
// connection (OpenSSL's context is safe to share once set up).
class TlsServerContext {
  public:
    // Loads a PEM certificate chain and its PEM private key. Throws
    // std::runtime_error with the reason when they cannot be used.
    TlsServerContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    ssl_ctx_st* NativeHandle() const { return context_; }

  private:
    ssl_ctx_st* context_ = nullptr;
};

class TlsChannel {
  public:
    enum class End { Complete, Closed, Failed, TimedOut };

    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // The console's side on the connected descriptor `fd` (not owned). On
    // failure nothing is returned in `channel` and the outcome says why; the
    // caller closes the connection (there is no plain fallback).
    static TlsOutcome Connect(int fd, const TlsClientOptions& options,
                              std::unique_ptr<TlsChannel>* channel);
    // The server's side: answers a console's handshake within `handshakeMs`.
    static TlsOutcome Accept(int fd, const TlsServerContext& context, int handshakeMs,
                             std::unique_ptr<TlsChannel>* channel);

    // Sends all of `size` bytes, waiting at most `sendMs` for room each time
    // (negative: no limit). Returns `size`, 0 when the peer closed, -1 on
    // failure or time-out.
    ssize_t Send(const void* data, size_t size, int sendMs);
    // Receives at most `size` bytes within `timeoutMs` (negative: no limit).
    // `end` says why fewer than one byte came: Closed (close_notify or the
    // peer's close), Failed, TimedOut.
    size_t Receive(void* buffer, size_t size, int timeoutMs, End* end);
    // True when a Receive would not block: application data (decrypted or
    // on the wire), the peer's close or a failure; false when `timeoutMs`
    // passed first (negative: no limit). Records without data (a session
    // ticket) are taken in on the way and do not count.
    bool WaitReadable(int timeoutMs);

    const TlsFacts& Facts() const { return facts_; }

  private:
    TlsChannel(int fd, ssl_st* ssl);
    void RecordFacts();
    // After a fatal error OpenSSL allows no further call on the connection.
    void MarkFailed(int sslError);

    int fd_;
    ssl_st* ssl_;
    std::mutex lock_;
    bool failed_ = false;
    TlsFacts facts_;
};

}  // namespace ostiva
