#pragma once
// The ways to the server, tried in their order of preference but staggered:
// the direct connection first, and when it has neither connected nor failed
// within a head start, the next route starts beside it, then the next after
// the same head start (the connection attempt delay of RFC 8305). Each route
// runs on a socket and a thread of its own. The first route ready wins,
// except that a route preferred earlier which becomes ready within one head
// start of it is taken instead. The losers are closed before the caller
// sends anything, so the server sees at most one login.
//
// A route that fails at once lets the next start at once. When the HTTP
// CONNECT route got any HTTP status line back, the port is an HTTP proxy:
// the SOCKS routes through the same proxy are not tried (or are stopped),
// with FailureCause::NotSocksProxy as their reason.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "session/Route.h"
#include "transport/ProxyStepRecord.h"

namespace ostiva {

class SocketIPv4;

// What one route did, for the connection test and the trace: when it
// started and ended (milliseconds from the start of Connect), how, and its
// proxy trace. Never a secret.
struct RouteAttemptRecord {
    RouteKind route = RouteKind::Direct;
    bool started = false;
    bool connected = false;  // the route reached the server
    bool won = false;        // its connection went to the caller
    bool ruledOut = false;   // a SOCKS route left out: the proxy answered as HTTP
    int startMs = 0;
    int endMs = 0;
    // The same two moments on the steady clock, to time them against
    // another start (the connection test's) without rounding twice.
    std::chrono::steady_clock::time_point startedAt{};
    std::chrono::steady_clock::time_point endedAt{};
    FailureReason reason;  // when it did not connect
    std::vector<std::string> trace;
    std::vector<ProxyStepRecord> steps;  // the trace's proxy states, timed
};

class RouteChain {
  public:
    // Between the RFC's recommended 250 ms and the 500 ms it allows: long
    // enough for a proxy on the local network to answer the first request.
    static constexpr int kDefaultHeadStartMs = 300;

    explicit RouteChain(std::vector<std::unique_ptr<Route>> routes,
                        int headStartMs = kDefaultHeadStartMs);
    ~RouteChain();
    // Returned by value from ForProxyMode only as a prvalue; never moved.
    RouteChain(const RouteChain&) = delete;
    RouteChain& operator=(const RouteChain&) = delete;

    // The direct route, followed by MakeProxyRoutes() when `proxyMode` is
    // greater than 0 (any positive mode, as the settings allow).
    static RouteChain ForProxyMode(int proxyMode);

    // Moves the route of `kind` to the front (the route that worked last
    // time); the others keep their order behind it. Does nothing when the
    // chain has no such route.
    void PreferFirst(RouteKind kind);

    // Runs the routes, each on a fresh socket that carries the proxy
    // settings of `socket`. On success the winner's connection moves into
    // `socket` (AdoptHandle) and true is returned; nothing has been sent on
    // it past the proxy's answer. On failure `*failures` holds the reason of
    // each route, in order of preference (at least one). The traces of the
    // routes and the chain's own lines are appended to socket.proxyTrace.
    // A `socket` already shut down counts as cancelled.
    bool Connect(SocketIPv4& socket, const RouteTarget& target,
                 std::vector<FailureReason>* failures);

    // From any thread: stops every running attempt at once and makes the
    // running or next Connect fail with Cancelled.
    void Cancel();

    // What each route did in the last Connect, in order of preference.
    const std::vector<RouteAttemptRecord>& Attempts() const { return records_; }
    // The route that won the last Connect, if one did.
    std::optional<RouteKind> Winner() const;

    size_t size() const { return routes_.size(); }
    std::vector<RouteKind> Order() const;
    int headStartMs() const { return headStartMs_; }

  private:
    class Race;

    std::vector<std::unique_ptr<Route>> routes_;
    int headStartMs_;
    std::vector<RouteAttemptRecord> records_;

    // The race of the running Connect, for Cancel.
    std::mutex cancelLock_;
    Race* race_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace ostiva
