/*
 * Carries out the socket transfers of the proxy handshakes, built on two primitives: WaitForData,
 * a poll bounded by a Deadline, and ReceiveSome, one recv retried on EINTR. Each public transfer
 * waits first and then receives, so no call blocks past its deadline. The header read peeks before
 * it takes, and leaves queued every byte after the blank line. The file also maps transfer ends to
 * trace texts and failure causes and clamps the proxy time limit. ProxyStateLog writes trace lines
 * and step records onto the socket, and clears its proxyFailure when a handshake starts.
 */
#include "proxy/ProxyTunnelIo.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "proxy/ProxyReply.h"
#include "transport/AddressIPv4.h"
#include "transport/SocketIPv4.h"

namespace ostiva {
namespace {

// Besides ending the header, its size minus one (3) is how far the search reaches back into bytes
// already taken.
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

// Waits until the handle has data (or its end); the result says how the
// wait ended: Complete when a receive would not block.
ProxyIoEnd WaitForData(int fd, const Deadline& deadline) {
    // The loop repeats only when poll was interrupted by a signal, and the deadline is asked for
    // its remaining time on each pass.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, deadline.RemainingMs());
        // Any returned event counts, a hang-up or error included, so Complete means the next recv
        // will not block, not that data arrived.
        if (n > 0) return ProxyIoEnd::Complete;
        if (n == 0) return ProxyIoEnd::TimedOut;
        if (errno != EINTR) return ProxyIoEnd::Failed;
    }
}

// One receive after a successful wait: the byte count, or the end.
ProxyIoEnd ReceiveSome(int fd, void* buffer, size_t size, int flags, size_t* got) {
    for (;;) {
        ssize_t n = ::recv(fd, buffer, size, flags);
        if (n > 0) {
            *got = size_t(n);
            return ProxyIoEnd::Complete;
        }
        // A recv of zero bytes is the proxy's orderly close.
        if (n == 0) return ProxyIoEnd::Closed;
        if (errno != EINTR) return ProxyIoEnd::Failed;
    }
}

// Takes exactly `size` bytes that are known to be queued already.
bool TakeQueued(int fd, char* buffer, size_t size) {
    size_t taken = 0;
    while (taken < size) {
        size_t got = 0;
        // Any end but Complete fails here, Closed included, because these bytes were already seen
        // by a peek.
        if (ReceiveSome(fd, buffer + taken, size - taken, 0, &got) != ProxyIoEnd::Complete) {
            return false;
        }
        taken += got;
    }
    return true;
}

}  // namespace

const char* DescribeProxyIoEnd(ProxyIoEnd end) {
    switch (end) {
        case ProxyIoEnd::Complete:
            return "complete";
        case ProxyIoEnd::Closed:
            return "the proxy closed the connection";
        case ProxyIoEnd::TimedOut:
            return "the proxy did not answer in time";
        case ProxyIoEnd::Failed:
            return "the connection to the proxy failed";
        case ProxyIoEnd::TooLarge:
            return "the proxy reply header exceeds 4096 bytes";
    }
    return "unknown";
}

FailureCause FailureCauseOf(ProxyIoEnd end) {
    switch (end) {
        case ProxyIoEnd::Complete:
        // Complete has no cause of its own and is reported like Failed.
        case ProxyIoEnd::Failed:
            return FailureCause::Failed;
        case ProxyIoEnd::Closed:
            return FailureCause::ConnectionClosed;
        case ProxyIoEnd::TimedOut:
            return FailureCause::TimedOut;
        case ProxyIoEnd::TooLarge:
            return FailureCause::ReplyTooLarge;
    }
    return FailureCause::Failed;
}

bool ConnectToProxy(SocketIPv4& socket, const AddressIPv4& proxy, int timeoutMs) {
    return socket.Connect(proxy, timeoutMs);
}

bool SendToProxy(SocketIPv4& socket, std::string_view bytes) {
    // An empty buffer gives false, and so does a send shorter than the buffer.
    return !bytes.empty() && socket.SendBytes(bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

bool SendToProxy(SocketIPv4& socket, std::span<const uint8_t> bytes) {
    return !bytes.empty() && socket.SendBytes(bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

ProxyIoEnd ReceiveProxyReplyHeader(SocketIPv4& socket, const Deadline& deadline,
                                   std::string* header) {
    // The output is cleared first, so it holds only this reply's header bytes on every return.
    header->clear();
    int fd = socket.GetHandle();
    if (fd == SocketIPv4::kNoSocket) return ProxyIoEnd::Failed;
    // Sized to the whole limit, so one peek can show everything that still fits.
    char peeked[kProxyReplyMaxHeader];
    for (;;) {
        // Checked at the top of each pass: TooLarge is reported only once the taken bytes fill the
        // limit without a blank line.
        if (header->size() >= kProxyReplyMaxHeader) return ProxyIoEnd::TooLarge;
        ProxyIoEnd waited = WaitForData(fd, deadline);
        if (waited != ProxyIoEnd::Complete) return waited;
        // A peek never asks beyond the remaining room, so the header never grows past
        // kProxyReplyMaxHeader.
        size_t room = kProxyReplyMaxHeader - header->size();
        size_t got = 0;
        ProxyIoEnd received = ReceiveSome(fd, peeked, room, MSG_PEEK, &got);
        if (received != ProxyIoEnd::Complete) return received;

        // The blank line may straddle what was taken before and what is
        // queued now, so the search starts up to three bytes back.
        size_t before = header->size();
        // Example: the header so far ends "OK\r\n\r" and the peek shows "\nX". Then back=3,
        // window="\r\n\r\nX", end=0 and take=0+4-3=1. Only the "\n" is taken and "X" stays queued.
        // When fewer than three bytes were taken, back shrinks to their count.
        size_t back = std::min<size_t>(before, kHeaderEnd.size() - 1);
        std::string window = header->substr(before - back);
        window.append(peeked, got);
        size_t end = window.find(kHeaderEnd);
        size_t take = got;
        // The match offset counts from the window, so subtracting back turns it into a count of
        // peeked bytes.
        if (end != std::string::npos) take = end + kHeaderEnd.size() - back;
        // What is taken now was peeked already, so this cannot block.
        if (!TakeQueued(fd, peeked, take)) return ProxyIoEnd::Failed;
        header->append(peeked, take);
        // Without a blank line, every peeked byte was taken and the loop waits for more.
        if (end != std::string::npos) return ProxyIoEnd::Complete;
    }
}

// A zero length returns Complete without waiting. A close before the length is drained returns
// Closed.
ProxyIoEnd DiscardFromProxy(SocketIPv4& socket, uint64_t length, const Deadline& deadline) {
    int fd = socket.GetHandle();
    if (fd == SocketIPv4::kNoSocket) return ProxyIoEnd::Failed;
    char sink[4096];
    while (length > 0) {
        ProxyIoEnd waited = WaitForData(fd, deadline);
        if (waited != ProxyIoEnd::Complete) return waited;
        size_t got = 0;
        ProxyIoEnd received =
            ReceiveSome(fd, sink, size_t(std::min<uint64_t>(length, sizeof sink)), 0, &got);
        if (received != ProxyIoEnd::Complete) return received;
        length -= got;
    }
    return ProxyIoEnd::Complete;
}

ProxyIoEnd ReceiveMoreFromProxy(SocketIPv4& socket, std::vector<uint8_t>* received, size_t want,
                                const Deadline& deadline) {
    int fd = socket.GetHandle();
    if (fd == SocketIPv4::kNoSocket) return ProxyIoEnd::Failed;
    // Returns without waiting when the buffer already holds `want` bytes.
    if (received->size() >= want) return ProxyIoEnd::Complete;
    ProxyIoEnd waited = WaitForData(fd, deadline);
    if (waited != ProxyIoEnd::Complete) return waited;
    size_t have = received->size();
    // The vector grows to `want` so recv writes in place, then shrinks to what arrived. On a
    // failed receive got stays 0, so the vector returns to its old size.
    received->resize(want);
    size_t got = 0;
    ProxyIoEnd end = ReceiveSome(fd, received->data() + have, want - have, 0, &got);
    received->resize(have + got);
    return end;
}

int ProxyTimeoutOf(const SocketIPv4& socket) {
    int limit = socket.proxyTimeoutMs;
    // A zero or negative limit gives the maximum, and so does one above the maximum; any other
    // value is kept as it is.
    if (limit <= 0 || limit > SocketIPv4::kProxyTimeoutMaxMs) return SocketIPv4::kProxyTimeoutMaxMs;
    return limit;
}

ProxyStateLog::ProxyStateLog(SocketIPv4& socket, std::string_view method)
    : socket_(socket), method_(method) {
    // Each handshake starts with no failure text, while trace lines and step records keep
    // accumulating on the socket.
    socket_.proxyFailure.clear();
}

void ProxyStateLog::Transition(std::string_view from, std::string_view to, std::string_view detail,
                               ProxyAnswer answer) {
    std::string line = method_ + ": " + std::string(from) + " -> " + std::string(to);
    if (!detail.empty()) line += " (" + std::string(detail) + ")";
    socket_.proxyTrace.push_back(std::move(line));
    // The time comes from the steady clock, so step times compare only with one another.
    socket_.proxySteps.push_back({std::string(to), std::string(detail),
                                  std::chrono::steady_clock::now(), std::move(answer)});
}

void ProxyStateLog::Failure(std::string_view from, std::string_view reason, ProxyAnswer answer) {
    // The reason is both the socket's failure text and the detail of a line whose target state
    // reads "failed".
    socket_.proxyFailure = reason;
    Transition(from, "failed", reason, std::move(answer));
}

}  // namespace ostiva
