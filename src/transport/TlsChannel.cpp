/*
 * Runs TLS on a connected descriptor that it switches to non-blocking mode, for both the console
 * and the server. Connect and Accept build an SSL object through TlsSupport, drive the handshake
 * with poll waits, and only on success hand back a TlsChannel that has recorded its facts. Send,
 * Receive and WaitReadable each call OpenSSL under the channel's mutex and wait for the socket
 * outside it, so a reader and a writer never hold each other up while polling. The failed_ flag,
 * set on a fatal OpenSSL error, stops every later call on the connection, including the
 * close_notify in the destructor.
 */
#include "transport/TlsChannel.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "transport/Deadline.h"
#include "transport/TlsSupport.h"

namespace ostiva {

namespace {

// Polls the descriptor for `events`, retrying interrupted waits with what is
// left of the time. The reported events, 0 on time-out, -1 on failure.
int WaitFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, deadline.RemainingMs());
        // revents can hold POLLHUP or POLLERR without the requested event; callers take any
        // positive value as "try again", and the next OpenSSL call reports the real state.
        if (n > 0) return p.revents;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// Drives SSL_connect or SSL_accept on the non-blocking descriptor until it
// finishes, fails or the time is up.
TlsOutcome RunHandshake(SSL* ssl, int fd, bool client, int handshakeMs) {
    // One deadline covers the whole handshake, not each wait, so many short waits cannot add up
    // past handshakeMs.
    Deadline deadline(handshakeMs);
    for (;;) {
        // The queue is emptied first so that ClassifyHandshakeFailure, which peeks at the newest
        // error, sees only what this call left.
        ERR_clear_error();
        int rc = client ? SSL_connect(ssl) : SSL_accept(ssl);
        // On success the cause field is left as set and never read.
        if (rc == 1) return TlsOutcome{true, FailureCause::Failed, {}};
        int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            int events = WaitFor(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
            // A poll time-out ends the handshake as TimedOut, whichever direction it was waiting
            // for.
            if (events == 0) return TlsOutcome{false, FailureCause::TimedOut, {}};
            if (events < 0) return TlsOutcome{false, FailureCause::TlsHandshakeFailed, {}};
            continue;
        }
        return ClassifyHandshakeFailure(ssl, error);
    }
}

// "YYYY-MM-DD HH:MM:SS UTC", or empty.
std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    // Both a missing time and one that cannot be converted give an empty text, which is what
    // RecordFacts stores.
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) return {};
    return text;
}

std::string NameText(const X509_NAME* name) {
    if (name == nullptr) return {};
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr) return {};
    // RFC 2253 order without escaping bytes above 0x7F, so UTF-8 names stay readable instead of
    // turning into \XX sequences.
    X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    long size = BIO_get_mem_data(out, &data);
    // A memory BIO's data is not NUL-terminated, so the length it reports bounds the copy; a
    // non-positive length gives an empty text.
    std::string text(data, size > 0 ? size_t(size) : 0);
    BIO_free(out);
    return text;
}

// Puts the descriptor in non-blocking mode; false when the system refuses.
bool SetNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    // The flags are read first so the other status flags survive; both fcntl calls must succeed.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// The channel takes the SSL object, freed in the destructor, but not the descriptor, which stays
// with the socket.
TlsChannel::TlsChannel(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

TlsChannel::~TlsChannel() {
    // After a fatal error OpenSSL allows no shutdown, so the close_notify is only tried on a
    // healthy connection.
    if (!failed_) {
        // One attempt at close_notify, without waiting: the descriptor may
        // already be shut down, and the records' fixed sizes show a cut
        // anyway.
        ERR_clear_error();
        SSL_shutdown(ssl_);
    }
    ERR_clear_error();
    SSL_free(ssl_);
}

TlsOutcome TlsChannel::Connect(int fd, const TlsClientOptions& options,
                               std::unique_ptr<TlsChannel>* channel) {
    // Cleared first so that every failure path below leaves the caller with no channel.
    channel->reset();
    // RunHandshake depends on WANT_READ and WANT_WRITE answers, which only a non-blocking
    // descriptor gives.
    if (!SetNonBlocking(fd)) return TlsOutcome{false, FailureCause::SystemError, {}};
    SslContextPtr context = MakeClientContext(options);
    if (!context) return TlsOutcome{false, FailureCause::TlsHandshakeFailed, "no TLS context"};
    SslPtr ssl = MakeClientConnection(context.get(), fd, options);
    if (!ssl) return TlsOutcome{false, FailureCause::TlsHandshakeFailed, "no TLS connection"};

    TlsOutcome outcome = RunHandshake(ssl.get(), fd, true, options.handshakeMs);
    // With a pin the context verifies nothing, so the handshake succeeds with any certificate and
    // this comparison alone decides.
    if (outcome.ok && !options.pin.empty() && !PeerKeyMatchesPin(ssl.get(), options.pin)) {
        outcome = TlsOutcome{false, FailureCause::TlsPinMismatch, {}};
    }
    if (!outcome.ok) return outcome;
    // Only now does the SSL object leave the smart pointer; on every earlier return it is freed
    // there.
    channel->reset(new TlsChannel(fd, ssl.release()));
    (*channel)->RecordFacts();
    return outcome;
}

TlsOutcome TlsChannel::Accept(int fd, const TlsServerContext& context, int handshakeMs,
                              std::unique_ptr<TlsChannel>* channel) {
    channel->reset();
    if (!SetNonBlocking(fd)) return TlsOutcome{false, FailureCause::SystemError, {}};
    SslPtr ssl = MakeConnection(context.NativeHandle(), fd);
    if (!ssl) return TlsOutcome{false, FailureCause::TlsHandshakeFailed, "no TLS connection"};
    TlsOutcome outcome = RunHandshake(ssl.get(), fd, false, handshakeMs);
    if (!outcome.ok) return outcome;
    channel->reset(new TlsChannel(fd, ssl.release()));
    (*channel)->RecordFacts();
    return outcome;
}

void TlsChannel::RecordFacts() {
    facts_.protocol = SSL_get_version(ssl_);
    const char* cipher = SSL_get_cipher_name(ssl_);
    facts_.cipher = cipher ? cipher : "";
    // The server's certificate: the peer's on the console's side, its own
    // on the server's.
    X509* peer = SSL_get1_peer_certificate(ssl_);
    // The server context never asks for a client certificate, so on the server's side the peer
    // pointer is null and its own certificate is described.
    const X509* certificate = peer ? peer : SSL_get_certificate(ssl_);
    if (certificate != nullptr) {
        facts_.subject = NameText(X509_get_subject_name(certificate));
        facts_.issuer = NameText(X509_get_issuer_name(certificate));
        facts_.notAfter = TimeText(X509_get0_notAfter(certificate));
    }
    // Only the peer certificate carries a reference from get1; X509_free on null does nothing, and
    // the own certificate is not freed.
    X509_free(peer);
}

void TlsChannel::MarkFailed(int sslError) {
    // These two error kinds are the fatal ones; a want-read, want-write or close_notify leaves the
    // connection usable.
    if (sslError == SSL_ERROR_SSL || sslError == SSL_ERROR_SYSCALL) failed_ = true;
}

ssize_t TlsChannel::Send(const void* data, size_t size, int sendMs) {
    if (size == 0) return 0;
    Deadline deadline(sendMs);
    for (;;) {
        int error;
        {
            // The lock covers only the OpenSSL calls; it is released before waiting so a receiving
            // thread can read meanwhile.
            std::lock_guard<std::mutex> guard(lock_);
            if (failed_) return -1;
            ERR_clear_error();
            size_t written = 0;
            // Without partial writes: all of it, or a retry with the same
            // arguments after waiting.
            if (SSL_write_ex(ssl_, data, size, &written) == 1) return ssize_t(size);
            error = SSL_get_error(ssl_, 0);
            MarkFailed(error);
        }
        if (error == SSL_ERROR_WANT_WRITE) {
            int events = WaitFor(fd_, POLLOUT, deadline);
            // Time-out and poll failure both give -1; hang-up or error events count as room and
            // the next write reports them.
            if (events <= 0) return -1;
        } else if (error == SSL_ERROR_WANT_READ) {
            // Only during a handshake step the receiving thread completes;
            // polling for input here would race it for the same bytes.
            if (deadline.Expired()) return -1;
            // A short sleep instead of a poll, then the same write is retried once the reader has
            // taken the bytes.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            // SSL_ERROR_ZERO_RETURN is the peer's close_notify, reported as 0 like a plain
            // socket's close.
            return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    }
}

size_t TlsChannel::Receive(void* buffer, size_t size, int timeoutMs, End* end) {
    *end = End::Complete;
    if (size == 0) return 0;
    Deadline deadline(timeoutMs);
    for (;;) {
        int error;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (failed_) {
                *end = End::Failed;
                return 0;
            }
            ERR_clear_error();
            size_t got = 0;
            if (SSL_read_ex(ssl_, buffer, size, &got) == 1) return got;
            error = SSL_get_error(ssl_, 0);
            // A TCP close without close_notify; it counts as the peer closing, and failed_ is set
            // because OpenSSL treats it as fatal.
            if (error == SSL_ERROR_SSL && IsUnexpectedEof()) {
                failed_ = true;
                *end = End::Closed;
                return 0;
            }
            MarkFailed(error);
        }
        // A read can need to write first, so the wait follows whichever direction OpenSSL asked
        // for.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            int events = WaitFor(fd_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
            if (events == 0) {
                *end = End::TimedOut;
                return 0;
            }
            if (events < 0) {
                *end = End::Failed;
                return 0;
            }
            continue;
        }
        *end = error == SSL_ERROR_ZERO_RETURN ? End::Closed : End::Failed;
        return 0;
    }
}

bool TlsChannel::WaitReadable(int timeoutMs) {
    Deadline deadline(timeoutMs);
    for (;;) {
        int error;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A failed connection counts as readable so that the following Receive returns at once
            // and reports Failed.
            if (failed_ || SSL_pending(ssl_) > 0) return true;
            ERR_clear_error();
            unsigned char byte;
            size_t got = 0;
            // A peek takes in records without handing out their data.
            if (SSL_peek_ex(ssl_, &byte, 1, &got) == 1) return true;
            error = SSL_get_error(ssl_, 0);
        }
        // Any other answer, such as a close, a close_notify or a fatal error, is something the
        // following Receive will report, so it counts as readable.
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return true;
        int events = WaitFor(fd_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
        if (events == 0) return false;
        // A poll failure also counts as readable, leaving Receive to find and report the error.
        if (events < 0) return true;
    }
}

}  // namespace ostiva
