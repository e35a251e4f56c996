/*
 * Wraps one IPv4 TCP descriptor with connect, send and receive that can be bounded in time and
 * aborted from another thread. The descriptor sits in the atomic handle_, so I/O paths fetch it
 * without lock_. lock_ guards closing or swapping the descriptor and the cached local and peer
 * addresses. Shutdown sets shutdownRequested_ and shuts the descriptor down, and ConnectOnce
 * checks that flag before, during and after its wait. When tls_ is set, data goes through it
 * instead of the raw descriptor, and it is dropped before its descriptor is closed or replaced.
 * Failures return -1, 0 or a short count, and throw as well when raiseOnFailure is set.
 */
#include "transport/SocketIPv4.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "transport/Deadline.h"
#include "util/AutoLock.h"
#include "util/Exception.h"

namespace ostiva {

namespace {

int OpenTcpSocket() {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) throw SocketException();
    return fd;
}

// Polls one descriptor for `events`, retrying interrupted waits with what is
// left of the time. Returns the reported events, 0 on time-out, -1 on
// failure.
int PollFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, deadline.RemainingMs());
        // revents may hold POLLERR or POLLHUP rather than the asked event; callers settle the
        // outcome with SO_ERROR or recv.
        if (n > 0) return p.revents;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

bool ReadName(int fd, bool peer, std::unique_ptr<AddressIPv4>* out) {
    sockaddr_storage name;
    socklen_t length = sizeof name;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&name), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&name), &length);
    // A failed call, such as getpeername on an unconnected socket, or a non-IPv4 name leaves *out
    // untouched.
    if (rc != 0 || name.ss_family != AF_INET) return false;
    *out = std::make_unique<AddressIPv4>(reinterpret_cast<const sockaddr*>(&name), length);
    return true;
}

}  // namespace

SocketIPv4::SocketIPv4() {
    // A failing socket() throws here, so a constructed SocketIPv4 always starts with a descriptor.
    handle_.store(OpenTcpSocket(), std::memory_order_release);
}

SocketIPv4::~SocketIPv4() {
    // The TLS state says goodbye on the descriptor before it is closed.
    tls_.reset();
    AutoLock guard(&lock_);
    CloseHandle();
    peerAddress_.reset();
    localAddress_.reset();
}

void SocketIPv4::CloseHandle() {
    // The exchange lets only one caller see the descriptor, so it is closed at most once; when
    // ownsHandle_ is false it is only forgotten.
    int fd = handle_.exchange(kNoSocket, std::memory_order_acq_rel);
    if (fd != kNoSocket && ownsHandle_) {
        // close() is not retried on EINTR: the descriptor is gone either way.
        ::close(fd);
    }
}

void SocketIPv4::RecordAddresses(int fd) {
    // Both are reset first, so a name that cannot be read ends up unset rather than stale.
    localAddress_.reset();
    peerAddress_.reset();
    ReadName(fd, false, &localAddress_);
    ReadName(fd, true, &peerAddress_);
}

bool SocketIPv4::Connect(const AddressIPv4& address) {
    return Connect(address, -1);
}

bool SocketIPv4::Connect(const AddressIPv4& address, int timeoutMs) {
    ConnectResult result = ConnectOnce(address, timeoutMs);
    if (result == ConnectResult::Connected) {
        AutoLock guard(&lock_);
        // Only the peer is recorded, as the address asked for; the local address is not read here.
        peerAddress_ = std::make_unique<AddressIPv4>(address);
        return true;
    }
    // A socket whose connect failed or is still pending cannot portably be
    // connected again; the next attempt (the proxy chain's) gets a fresh one.
    if (result == ConnectResult::Failed) ReplaceHandle(false);
    return false;
}

SocketIPv4::ConnectResult SocketIPv4::ConnectOnce(const AddressIPv4& address, int timeoutMs) {
    int fd = GetHandle();
    if (fd == kNoSocket) {
        lastConnectError_ = EBADF;
        return ConnectResult::NotStarted;
    }
    if (shutdownRequested_.load()) {
        lastConnectError_ = ECANCELED;
        return ConnectResult::NotStarted;
    }
    // A connected handle is left alone, whatever the system would do with a
    // second connect.
    sockaddr_in current;
    socklen_t currentLength = sizeof current;
    // getpeername succeeds only on a connected socket, which is how an existing connection is
    // detected.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&current), &currentLength) == 0) {
        lastConnectError_ = EISCONN;
        return ConnectResult::NotStarted;
    }

    // The connect always runs non-blocking and is waited for with poll, so a
    // time limit and an abort by Shutdown() work the same way.
    int flags = ::fcntl(fd, F_GETFL);
    // The original flags are kept and restored after the attempt, so later sends and receives
    // block as before.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        lastConnectError_ = errno;
        return ConnectResult::NotStarted;
    }

    sockaddr_in target = address.ToSockaddr();
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    bool connected = rc == 0;
    int error = connected ? 0 : errno;
    // EINTR and EALREADY mean the attempt carries on in the background like EINPROGRESS, so all
    // three are waited for.
    if (!connected && (error == EINPROGRESS || error == EINTR || error == EALREADY)) {
        // A Shutdown() that came before the connect started found nothing to
        // abort; do it here so the attempt cannot outlive the cancel.
        if (shutdownRequested_.load()) {
            ::shutdown(fd, SHUT_RDWR);
        } else {
            Deadline deadline(timeoutMs);
            int events = PollFor(fd, POLLOUT, deadline);
            // No events is a time-out; a negative result takes poll's errno.
            error = events == 0 ? ETIMEDOUT : events < 0 ? errno : 0;
            if (events > 0) {
                socklen_t length = sizeof error;
                // Once the socket is writable, SO_ERROR holds the connect's outcome.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
                if (error == 0) {
                    // An aborted attempt may report no error; only a peer
                    // name proves the connection.
                    sockaddr_in peer;
                    socklen_t peerLength = sizeof peer;
                    connected =
                        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
                    if (!connected) error = errno;
                }
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    // A shutdown during the wait overrides any outcome, even a connection completed just as it
    // came.
    if (shutdownRequested_.load()) {
        lastConnectError_ = ECANCELED;
        return ConnectResult::Failed;
    }
    lastConnectError_ = connected ? 0 : error;
    return connected ? ConnectResult::Connected : ConnectResult::Failed;
}

void SocketIPv4::AdoptHandle(int fd) {
    AutoLock guard(&lock_);
    // Adopting the current descriptor again keeps it open; any other one replaces it, closing the
    // old one first.
    if (fd != GetHandle()) {
        CloseHandle();
        handle_.store(fd, std::memory_order_release);
    }
    ownsHandle_ = true;
    if (fd == kNoSocket) {
        localAddress_.reset();
        peerAddress_.reset();
        return;
    }
    // The addresses are read from the adopted descriptor itself, since it may already be
    // connected.
    RecordAddresses(fd);
}

int SocketIPv4::ReleaseHandle() {
    AutoLock guard(&lock_);
    localAddress_.reset();
    peerAddress_.reset();
    // The caller now holds the descriptor; the next CloseHandle finds kNoSocket and closes
    // nothing.
    return handle_.exchange(kNoSocket, std::memory_order_acq_rel);
}

void SocketIPv4::Reopen() {
    ReplaceHandle(true);
}

void SocketIPv4::ReplaceHandle(bool forgetAddresses) {
    // The new socket is opened before anything is torn down, so a throwing socket() leaves the old
    // descriptor and TLS state as they were.
    int fresh = OpenTcpSocket();
    tls_.reset();
    AutoLock guard(&lock_);
    CloseHandle();
    handle_.store(fresh, std::memory_order_release);
    ownsHandle_ = true;
    // Connect passes false and keeps the addresses recorded so far; Reopen passes true.
    if (forgetAddresses) {
        localAddress_.reset();
        peerAddress_.reset();
    }
}

void SocketIPv4::Shutdown() {
    // The flag is set before taking the lock, so a ConnectOnce about to start sees it even while
    // this call waits on lock_.
    shutdownRequested_.store(true);
    AutoLock guard(&lock_);
    int fd = GetHandle();
    // shutdown, not close: it wakes a thread blocked in poll or recv on the descriptor without
    // freeing its number for reuse.
    if (fd != kNoSocket) ::shutdown(fd, SHUT_RDWR);
}

bool SocketIPv4::GetPeerAddress(AddressIPv4* out) const {
    AutoLock guard(&lock_);
    if (!peerAddress_) return false;
    *out = *peerAddress_;
    return true;
}

bool SocketIPv4::GetLocalAddress(AddressIPv4* out) const {
    AutoLock guard(&lock_);
    if (!localAddress_) return false;
    *out = *localAddress_;
    return true;
}

void SocketIPv4::RaiseClosed() const {
    if (raiseOnFailure)
        throw IOException(std::string_view("Connection has been gracefully closed"));
}

void SocketIPv4::RaiseSendFailed() const {
    if (raiseOnFailure) throw IOException(std::string_view("Failed to send data from socket."));
}

void SocketIPv4::RaiseRecvFailed() const {
    if (raiseOnFailure) throw IOException(std::string_view("Failed to recv data from socket."));
}

ssize_t SocketIPv4::SendBytes(const void* data, size_t size) {
    int fd = GetHandle();
    if (fd == kNoSocket) {
        RaiseSendFailed();
        return -1;
    }
    if (tls_) {
        ssize_t n = tls_->Send(data, size, tlsSendMs_);
        // A TLS send of nothing for a non-empty buffer is taken as the peer having closed.
        if (n == 0 && size > 0) RaiseClosed();
        if (n < 0) RaiseSendFailed();
        return n;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    // A short send resumes where it stopped, so success always returns size; MSG_NOSIGNAL makes a
    // write to a closed peer fail with EPIPE instead of raising SIGPIPE.
    while (sent < size) {
        ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n == 0) {
            RaiseClosed();
            return 0;
        } else if (errno != EINTR) {
            RaiseSendFailed();
            return -1;
        }
    }
    return ssize_t(sent);
}

ssize_t SocketIPv4::ReceiveBytes(void* buffer, size_t size) {
    // The buffer is zeroed first, so bytes not received read as zero.
    if (size > 0) std::memset(buffer, 0, size);
    int fd = GetHandle();
    if (fd == kNoSocket) {
        RaiseRecvFailed();
        return -1;
    }
    // A zero size returns 0 without raising, although a 0 from recv would otherwise mean closed.
    if (size == 0) return 0;
    ssize_t n;
    if (tls_) {
        TlsChannel::End end;
        n = ssize_t(tls_->Receive(buffer, size, -1, &end));
        // A TLS read of 0 counts as a close only when the channel reports Closed; anything else
        // becomes a failure.
        if (n == 0 && end != TlsChannel::End::Closed) n = -1;
    } else {
        do {
            n = ::recv(fd, buffer, size, 0);
        } while (n < 0 && errno == EINTR);
    }
    if (n == 0) RaiseClosed();
    if (n < 0) RaiseRecvFailed();
    return n;
}

size_t SocketIPv4::ReceiveExact(void* buffer, size_t size, int timeoutMs, ReceiveEnd* end) {
    if (size > 0) std::memset(buffer, 0, size);
    ReceiveEnd how = ReceiveEnd::Complete;
    size_t got = 0;
    int fd = GetHandle();
    Deadline deadline(timeoutMs);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (fd == kNoSocket) how = ReceiveEnd::Failed;
    while (tls_ && how == ReceiveEnd::Complete && got < size) {
        TlsChannel::End tlsEnd;
        // A call without a limit passes -1 to every TLS read; otherwise each read gets what is
        // left of the deadline.
        got += tls_->Receive(bytes + got, size - got, timeoutMs < 0 ? -1 : deadline.RemainingMs(),
                             &tlsEnd);
        if (tlsEnd == TlsChannel::End::Closed) how = ReceiveEnd::Closed;
        if (tlsEnd == TlsChannel::End::Failed) how = ReceiveEnd::Failed;
        if (tlsEnd == TlsChannel::End::TimedOut) how = ReceiveEnd::TimedOut;
    }
    // With TLS this loop is reached only once how has changed or got equals size, so raw recv
    // never runs under TLS.
    while (how == ReceiveEnd::Complete && got < size) {
        // A negative timeoutMs skips poll and blocks in recv.
        if (timeoutMs >= 0) {
            int events = PollFor(fd, POLLIN, deadline);
            if (events == 0) {
                how = ReceiveEnd::TimedOut;
                break;
            }
            if (events < 0) {
                how = ReceiveEnd::Failed;
                break;
            }
        }
        ssize_t n = ::recv(fd, bytes + got, size - got, 0);
        if (n > 0) {
            got += size_t(n);
        } else if (n == 0) {
            how = ReceiveEnd::Closed;
        } else if (errno != EINTR) {
            how = ReceiveEnd::Failed;
        }
    }
    // *end is written before the raise, so a caller that catches the exception still learns how
    // the read ended.
    if (end) *end = how;
    if (how == ReceiveEnd::Closed) RaiseClosed();
    if (how == ReceiveEnd::Failed) RaiseRecvFailed();
    return got;
}

bool SocketIPv4::WaitReadable(int timeoutMs) {
    int fd = GetHandle();
    if (fd == kNoSocket) return false;
    if (tls_) return tls_->WaitReadable(timeoutMs);
    // Any poll report, even a failure or hang-up, counts as readable; only a time-out gives false.
    return PollFor(fd, POLLIN, Deadline(timeoutMs)) != 0;
}

void SocketIPv4::SetNoDelay() {
    int fd = GetHandle();
    if (fd == kNoSocket) throw SocketException::FromErrno(EBADF);
    int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) throw SocketException();
}

void SocketIPv4::SetKeepAlive(int idleMs, int intervalMs) {
    int fd = GetHandle();
    if (fd == kNoSocket) return;
    // The system counts in whole seconds, at least one.
    auto seconds = [](int ms) { return ms <= 1000 ? 1 : (ms + 999) / 1000; };
    int on = 1;
    int idle = seconds(idleMs);
    int interval = seconds(intervalMs);
    // Ten unanswered probes, as the console's platform gives by default.
    int count = 10;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void SocketIPv4::SetUserTimeout(int timeoutMs) {
    int fd = GetHandle();
    if (fd == kNoSocket) return;
    // Zero or a negative limit becomes 0, which for TCP_USER_TIMEOUT leaves the system's default
    // in place.
    unsigned int ms = timeoutMs > 0 ? static_cast<unsigned int>(timeoutMs) : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
}

std::u16string SocketIPv4::GetLocalAddressText() const {
    int fd = GetHandle();
    if (fd == kNoSocket) return {};
    std::unique_ptr<AddressIPv4> local;
    // The name is read afresh from the descriptor, not taken from the cached localAddress_.
    if (!ReadName(fd, false, &local)) return {};
    return local->ToString();
}

}  // namespace ostiva
