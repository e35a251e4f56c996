#pragma once
// The connection test: runs the route chain with the given settings up to a
// completed key exchange with the server, without signing in, and reports
// each route tried and each step it went through. The settings window (with
// its unsaved edits) and `ostiva-cli --check-connection` share it.
//
// The report is plain data and never holds a password, hash or token: the
// steps come from the routes' traces, which carry none. With TLS on, the
// winning route's connection is wrapped in TLS exactly as the login does it
// (ServerTls) before the key exchange, and that is a step of its own.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "session/Route.h"
#include "transport/SecureChannel.h"

namespace ostiva {

class Settings;
class RouteChain;

// The settings the test runs with: the server and the proxy keys.
struct ConnectionCheckInput {
    std::u16string serverHost;
    uint16_t serverPort = 0;
    int proxyMode = 0;  // 0 none, 1 by hand, 2 detected
    std::u16string proxyHost;
    int proxyPort = 0;
    std::u16string proxyId;
    std::u16string proxyPassword;  // used, never reported
    int connectMs = 20000;
    int keyExchangeMs = kSecureChannelTimeoutMs;
    // "server"/"tls" not 0: TLS to the server, verified by name or by the
    // pin; never a plain fallback.
    bool tls = false;
    std::u16string tlsPin;
    int tlsHandshakeMs = 30000;
    // The route to try first (the one that worked last), if any.
    std::optional<RouteKind> preferred;

    // The file's settings, with the route remembered for them.
    static ConnectionCheckInput FromSettings(const Settings& settings);
    // Sets `preferred` to the route remembered for the proxy fields above
    // (the window's edits, say), or to none.
    void RecallPreferred(const Settings& settings);
};

// One step of one route. `step` is a stable id: "started", "resolved"
// (the detail: the proxy's address), "connected", "request_sent" (what was
// sent), "proxy_status" (the HTTP status of a proxy's reply), "offered" (the
// schemes a 401/407 offered), "scheme" (the one chosen), "tunnel_open",
// "failed" (the cause id), "tried_first", "won", "closed" (a loser), "tls"
// (with TLS on: the protocol, cipher and certificate when it worked, the
// cause id when not), "key_exchange" (and "proxy_state" for any other state
// a proxy handshake went through). `ms` is the time from the start of the
// test; -1 for a route that was ruled out without starting.
struct ConnectionCheckStep {
    RouteKind route = RouteKind::Direct;
    std::string step;
    int ms = -1;
    std::string detail;  // a status, a scheme name, a cause id; never a secret
    bool ok = true;
};

struct ConnectionCheckReport {
    std::vector<ConnectionCheckStep> steps;
    std::optional<RouteKind> winner;
    bool keyExchangeDone = false;
    // TLS was asked for and failed on the winning route; its reason is the
    // one entry of `failures`, and no key exchange was tried.
    bool tlsFailed = false;
    // Each route's reason when none reached the server, in order; or the
    // TLS reason.
    std::vector<FailureReason> failures;
    bool Succeeded() const { return winner.has_value() && keyExchangeDone; }
};

class ConnectionCheck {
  public:
    // Runs the test on the calling thread. Never throws.
    ConnectionCheckReport Run(const ConnectionCheckInput& input);
    // From any thread: ends a running test as cancelled.
    void Cancel();

  private:
    std::mutex lock_;
    RouteChain* chain_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace ostiva
