/*
 * Builds the OpenSSL objects TlsChannel uses and interprets its failures. Each connection reads
 * and writes through a custom BIO whose data field holds the descriptor and which sends with
 * MSG_NOSIGNAL. The client context verifies either against the system trust store, with the name
 * or IPv4 address checked per connection, or verifies nothing and leaves the decision to a SHA-256
 * public-key pin compared after the handshake. Verification results and library reasons are mapped
 * to FailureCause values. The server context loads the certificate chain and key once and throws
 * when they do not fit together.
 */
#include "transport/TlsSupport.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace ostiva {

namespace {

// Pins are compared as whole strings, prefix included, so the prefix must appear exactly as
// written.
constexpr std::string_view kPinPrefix = "sha256//";
// Base64 of 32 bytes: 43 characters and one '='.
constexpr size_t kPinBase64Length = 44;

// ---- a socket BIO that sends with MSG_NOSIGNAL ----
// OpenSSL's own socket BIO writes with write(2), which raises SIGPIPE when
// the peer has gone; the programs do not ignore that signal.

int DescriptorOf(BIO* bio) {
    // The descriptor is kept as a pointer-sized integer in the BIO's data field, put there by
    // MakeConnection.
    return int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

int BioWrite(BIO* bio, const char* data, int size) {
    // Retry flags are cleared on every call, so OpenSSL only sees a retry request when this
    // particular send would block.
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::send(DescriptorOf(bio), data, size_t(size), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // EAGAIN becomes a retry request, which SSL_get_error turns into WANT_WRITE; any other failure
    // returns -1 without one and counts as a system error.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return int(n);
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::recv(DescriptorOf(bio), data, size_t(size), 0);
    } while (n < 0 && errno == EINTR);
    // recv's 0 on a closed peer is passed on as end of file, which OpenSSL 3 reports as an
    // unexpected EOF unless close_notify came first.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    return int(n);
}

long BioControl(BIO*, int command, long, void*) {
    // Writes go straight to send with no buffer, so a flush succeeds trivially; every other
    // control request gets 0.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    // A BIO that is not marked initialised refuses reads and writes; no other per-BIO state is
    // needed here.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    // Built once on first use; if BIO_meth_new fails the null result is kept for good, and every
    // later MakeConnection fails.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ostiva socket");
        if (m == nullptr) return m;
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_ctrl(m, BioControl);
        BIO_meth_set_create(m, BioCreate);
        return m;
    }();
    return method;
}

std::optional<std::string> PinOfKey(EVP_PKEY* key) {
    if (key == nullptr) return std::nullopt;
    unsigned char* der = nullptr;
    // With a null output pointer i2d_PUBKEY allocates the DER SubjectPublicKeyInfo itself, which
    // is freed after hashing.
    int length = i2d_PUBKEY(key, &der);
    if (length <= 0) return std::nullopt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der, size_t(length), digest);
    OPENSSL_free(der);
    // One byte more than the 44 Base64 characters for the terminating NUL that EVP_EncodeBlock
    // writes.
    unsigned char base64[kPinBase64Length + 1];
    EVP_EncodeBlock(base64, digest, sizeof digest);
    return std::string(kPinPrefix) + reinterpret_cast<const char*>(base64);
}

FailureCause CauseOfVerifyResult(long result) {
    // A self-signed server certificate used without a pin fails chain building and lands in
    // TlsUnknownIssuer, as does any chain that stops short of a trusted root.
    switch (result) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return FailureCause::TlsCertificateExpired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return FailureCause::TlsCertificateNotYetValid;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            return FailureCause::TlsUnknownIssuer;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return FailureCause::TlsNameMismatch;
        default:
            return FailureCause::TlsHandshakeFailed;
    }
}

bool IsIPv4Text(const std::string& text) {
    in_addr address;
    // Only dotted IPv4 text passes; names and IPv6 text are treated as names, which gives them SNI
    // and a host-name check.
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

bool IsWellFormedPin(std::string_view pin) {
    // A pin shorter than the prefix yields a shorter view here, which compares unequal and is
    // rejected.
    if (pin.substr(0, kPinPrefix.size()) != kPinPrefix) return false;
    std::string_view value = pin.substr(kPinPrefix.size());
    if (value.size() != kPinBase64Length || value.back() != '=') return false;
    // For example "sha256//" followed by 43 Base64 characters and "=" is 52 characters long; only
    // the first 43 value characters are checked against the alphabet.
    for (char c : value.substr(0, kPinBase64Length - 1)) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> PinOfCertificatePem(std::string_view pem) {
    BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
    if (in == nullptr) return std::nullopt;
    // Only the first certificate in the text is read; anything after it is ignored.
    X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (certificate == nullptr) return std::nullopt;
    auto pin = PinOfKey(X509_get0_pubkey(certificate));
    X509_free(certificate);
    return pin;
}

SslContextPtr MakeClientContext(const TlsClientOptions& options) {
    SslContextPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context) return context;
    // TLS 1.2 is the lowest version accepted, and renegotiation is refused so that no handshake
    // can start in the middle of data transfer.
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
    // Allows a retried write to come from a different buffer address than the first attempt.
    SSL_CTX_set_mode(context.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (options.pin.empty()) {
        // Failing to load the trust store gives no context rather than a context that would trust
        // nothing.
        if (SSL_CTX_set_default_verify_paths(context.get()) != 1) return nullptr;
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    } else {
        // The pin decides alone, after the handshake.
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    }
    return context;
}

SslPtr MakeConnection(SSL_CTX* context, int fd) {
    BIO_METHOD* method = SocketMethod();
    if (method == nullptr) return nullptr;
    SslPtr ssl(SSL_new(context));
    if (!ssl) return ssl;
    BIO* bio = BIO_new(method);
    // When BIO_new fails the SSL object is dropped together with the smart pointer.
    if (bio == nullptr) return nullptr;
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd)));
    SSL_set_bio(ssl.get(), bio, bio);  // the connection owns the BIO, not the descriptor
    return ssl;
}

SslPtr MakeClientConnection(SSL_CTX* context, int fd, const TlsClientOptions& options) {
    SslPtr ssl = MakeConnection(context, fd);
    if (!ssl) return ssl;
    const std::string& name = options.serverName;
    bool isAddress = IsIPv4Text(name);
    // SNI carries names only, never addresses.
    if (!isAddress && !name.empty() && SSL_set_tlsext_host_name(ssl.get(), name.c_str()) != 1) {
        return nullptr;
    }
    if (options.pin.empty()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
        // A wildcard must be a whole label: "*.example.org" can match, while "w*.example.org"
        // cannot.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // With a pin neither check is set, since the pin replaces name and chain checks.
        int ok = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str())
                           : SSL_set1_host(ssl.get(), name.c_str());
        if (ok != 1) return nullptr;
    }
    SSL_set_connect_state(ssl.get());
    return ssl;
}

bool PeerKeyMatchesPin(SSL* ssl, const std::string& pin) {
    X509* certificate = SSL_get1_peer_certificate(ssl);
    // A server that presents no certificate never matches a pin.
    if (certificate == nullptr) return false;
    auto actual = PinOfKey(X509_get0_pubkey(certificate));
    X509_free(certificate);
    return actual && *actual == pin;
}

bool IsUnexpectedEof() {
    // Peeks without removing the error, so it relies on the caller having cleared the queue before
    // the failed read.
    unsigned long error = ERR_peek_last_error();
    return ERR_GET_LIB(error) == ERR_LIB_SSL &&
           ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

TlsOutcome ClassifyHandshakeFailure(SSL* ssl, int sslError) {
    unsigned long error = ERR_peek_last_error();
    int reason = ERR_GET_LIB(error) == ERR_LIB_SSL ? ERR_GET_REASON(error) : 0;
    // detail starts as the library's reason text for the newest error, such as "wrong version
    // number".
    const char* word = error != 0 ? ERR_reason_error_string(error) : nullptr;
    TlsOutcome outcome{false, FailureCause::TlsHandshakeFailed, word ? word : ""};
    if (reason == SSL_R_CERTIFICATE_VERIFY_FAILED) {
        // The verify result explains a verification failure more precisely than the generic
        // reason; for example an expired certificate gives TlsCertificateExpired with the detail
        // "certificate has expired".
        long result = SSL_get_verify_result(ssl);
        outcome.cause = CauseOfVerifyResult(result);
        outcome.detail = X509_verify_cert_error_string(result);
    } else if (reason == SSL_R_UNSUPPORTED_PROTOCOL ||
               reason == SSL_R_TLSV1_ALERT_PROTOCOL_VERSION ||
               reason == SSL_R_NO_PROTOCOLS_AVAILABLE) {
        outcome.cause = FailureCause::TlsProtocolTooOld;
    } else if (reason == SSL_R_UNEXPECTED_EOF_WHILE_READING ||
               (sslError == SSL_ERROR_SYSCALL && error == 0)) {
        outcome.cause = FailureCause::ConnectionClosed;
        outcome.detail.clear();
    }
    // The queue is cleared so that the next OpenSSL call on this thread starts clean.
    ERR_clear_error();
    return outcome;
}

TlsServerContext::TlsServerContext(const std::string& certificateFile, const std::string& keyFile) {
    SslContextPtr context(SSL_CTX_new(TLS_server_method()));
    auto fail = [](const std::string& what) {
        // The oldest queued error supplies the reason text added after the file name.
        unsigned long error = ERR_get_error();
        const char* word = error != 0 ? ERR_reason_error_string(error) : nullptr;
        ERR_clear_error();
        throw std::runtime_error(what + (word ? std::string(": ") + word : std::string()));
    };
    if (!context) fail("no TLS context");
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(context.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Consoles never resume a session; no tickets to send or to skip.
    SSL_CTX_set_num_tickets(context.get(), 0);
    // The chain file may hold intermediates after the leaf certificate; all of them are sent to
    // consoles.
    if (SSL_CTX_use_certificate_chain_file(context.get(), certificateFile.c_str()) != 1) {
        fail("cannot use the certificate " + certificateFile);
    }
    if (SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        fail("cannot use the key " + keyFile);
    }
    // Checks that the loaded key matches the certificate's public key.
    if (SSL_CTX_check_private_key(context.get()) != 1) {
        fail("the key does not belong to the certificate");
    }
    // Ownership passes to context_ only after every check has passed; a throw earlier leaves it
    // with the smart pointer.
    context_ = context.release();
}

TlsServerContext::~TlsServerContext() {
    // SSL_CTX_free accepts null, so an object whose context_ was never set is still freed without
    // harm.
    SSL_CTX_free(context_);
}

}  // namespace ostiva
