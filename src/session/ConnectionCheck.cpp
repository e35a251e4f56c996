/*
 * Runs one connection test and turns what the route chain recorded into a flat list of steps, each
 * timed from the test's start. Run resolves the server, builds the chain for the proxy mode with
 * the remembered route first, and races the routes. It then replays each route's attempt record,
 * including its proxy handshake trace, as steps. When a route wins, Run goes on to TLS if asked
 * and then to the key exchange, stopping at the first failure. Cancel may come from another thread
 * at any point; it reaches the chain through a pointer guarded by the same mutex Run uses to
 * publish and clear it.
 */
#include "session/ConnectionCheck.h"

#include <chrono>

#include "proxy/ProxyHandshakes.h"
#include "session/RouteChain.h"
#include "session/RouteMemory.h"
#include "session/ServerTls.h"
#include "settings/SettingsKeys.h"
#include "transport/SocketIPv4.h"
#include "util/Exception.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, truncated toward zero by duration_cast and narrowed to int.
int MsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

int MsSince(Clock::time_point start) {
    return MsBetween(start, Clock::now());
}

// The step a proxy handshake's new state (its name in the trace) stands
// for; empty for a state that only read the proxy's answer, which its
// "proxy_status" step already shows.
std::string StepOfState(const std::string& state) {
    // Matched against the exact state names the handshakes put in their trace. A name not listed
    // here falls through to "proxy_state", so an unlisted state still shows up, with its name in
    // the detail.
    if (state == "proxy resolved") return "resolved";
    if (state == "connected" || state == "reconnected") return "connected";
    if (state == "plain request sent" || state == "request sent" || state == "credentials sent" ||
        state == "NTLM negotiate sent" || state == "Negotiate token sent" ||
        state == "greeting sent" || state == "user name and password sent" ||
        state == "connect request sent") {
        return "request_sent";
    }
    if (state == "challenged" || state == "NTLM challenge taken") return {};
    if (state == "tunnel") return "tunnel_open";
    if (state == "failed") return "failed";
    return "proxy_state";
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string joined;
    // The first word gets no separator: {"Basic", "NTLM"} gives "Basic, NTLM".
    for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
    return joined;
}

// The steps of one route's proxy handshake, each timed from `start`: what
// the handshake did, and at each reply the proxy's status, the schemes it
// offered and the scheme chosen.
void AddProxySteps(const RouteAttemptRecord& record, Clock::time_point start,
                   std::vector<ConnectionCheckStep>* steps) {
    for (const ProxyStepRecord& entry : record.steps) {
        const int ms = MsBetween(start, entry.at);
        const ProxyAnswer& answer = entry.answer;
        // A zero status is taken as no proxy reply in this entry, so no "proxy_status" step is
        // made for it.
        if (answer.status != 0) {
            steps->push_back(
                {record.route, "proxy_status", ms, std::to_string(answer.status), true});
        }
        if (!answer.offered.empty()) {
            steps->push_back({record.route, "offered", ms, JoinWords(answer.offered), true});
        }
        if (!answer.scheme.empty()) {
            steps->push_back({record.route, "scheme", ms, answer.scheme, true});
        }
        std::string step = StepOfState(entry.state);
        // The route's own "failed" step follows with its typed cause; the
        // handshake's English line stays in the log.
        if (step.empty() || step == "failed") continue;
        std::string detail = entry.detail;
        // An unmapped state keeps its raw name in the detail: state "x" with detail "y" gives "x:
        // y", and without a detail just "x".
        if (step == "proxy_state") {
            detail = detail.empty() ? entry.state : entry.state + ": " + detail;
        }
        steps->push_back({record.route, step, ms, detail, true});
    }
}

// What the handshake settled, for the "tls" step: machine words for the
// field names, the values as the library reads them.
std::string TlsDetail(const TlsFacts& facts) {
    return facts.protocol + "; " + facts.cipher + "; subject=" + facts.subject +
           "; issuer=" + facts.issuer + "; not_after=" + facts.notAfter;
}

void FillProxy(const ConnectionCheckInput& input, SocketIPv4& socket) {
    // Mode 0 sets only the mode, leaving the other proxy fields as the socket holds them. Mode 1
    // copies the typed values, with the id and password also converted FromWide into the Ansi
    // fields. Mode 2 leaves all of it to DetectProxy.
    socket.proxyMode = input.proxyMode;
    if (input.proxyMode == 1) {
        socket.proxyHost.SetString(input.proxyHost);
        socket.proxyPort = input.proxyPort;
        socket.proxyId.SetString(input.proxyId);
        socket.proxyIdAnsi.FromWide(socket.proxyId);
        socket.proxyPassword.SetString(input.proxyPassword);
        socket.proxyPasswordAnsi.FromWide(socket.proxyPassword);
    } else if (input.proxyMode == 2) {
        DetectProxy(socket);
    }
}

}  // namespace

ConnectionCheckInput ConnectionCheckInput::FromSettings(const Settings& settings) {
    ConnectionCheckInput input;
    input.serverHost = settings.ServerAddress();
    input.serverPort = static_cast<uint16_t>(settings.ServerPort());
    input.proxyMode = settings.ProxyMode();
    input.proxyHost = settings.ProxyAddress();
    input.proxyPort = settings.ProxyPort();
    input.proxyId = settings.ProxyId();
    input.proxyPassword = settings.ProxyPassword();
    input.tls = settings.ServerTls() != 0;
    input.tlsPin = settings.ServerTlsPin();
    // This must come after the proxy fields are set, since the remembered route is looked up by a
    // fingerprint of them.
    input.RecallPreferred(settings);
    return input;
}

void ConnectionCheckInput::RecallPreferred(const Settings& settings) {
    // The fingerprint takes mode, host, port and id but not the password, so a changed password
    // alone keeps the remembered route.
    preferred =
        RecallRoute(settings, ProxySettingsFingerprint(proxyMode, proxyHost, proxyPort, proxyId));
}

void ConnectionCheck::Cancel() {
    std::lock_guard<std::mutex> guard(lock_);
    // The flag is set under the same lock Run uses to publish chain_. Run therefore either sees
    // the flag when it publishes, or this call finds chain_ already set, and a cancel is never
    // lost between the two.
    cancelled_ = true;
    if (chain_) chain_->Cancel();
}

ConnectionCheckReport ConnectionCheck::Run(const ConnectionCheckInput& input) {
    ConnectionCheckReport report;
    Clock::time_point start = Clock::now();
    try {
        SocketIPv4 socket;
        FillProxy(input, socket);

        RouteTarget target;
        target.host = input.serverHost;
        target.port = input.serverPort;
        target.timeoutMs = input.connectMs;
        try {
            // The lookup shares cancelled_ and the connect timeout. A timeout marks the lookup
            // failure as TimedOut; any other Exception leaves the address empty for the chain to
            // report.
            target.address = AddressIPv4::Resolve(input.serverHost, input.serverPort,
                                                  LookupLimits{input.connectMs, &cancelled_});
            report.steps.push_back({RouteKind::Direct, "resolved", MsSince(start), {}, true});
        } catch (const LookupTimedOut&) {
            target.lookupFailure = FailureCause::TimedOut;
        } catch (const Exception&) {
            // The direct route reports the name as not resolved.
        }

        RouteChain chain = RouteChain::ForProxyMode(socket.proxyMode);
        // Reordering only matters with more than one route, and the "tried_first" step is written
        // only when the reorder happened, at 0 ms.
        if (input.preferred && chain.size() > 1) {
            chain.PreferFirst(*input.preferred);
            report.steps.push_back({*input.preferred, "tried_first", 0,
                                    "it worked last time with these proxy settings", true});
        }
        {
            // chain_ points at this local chain only between these two locked blocks; clearing it
            // before the chain leaves scope keeps Cancel from reaching a destroyed object.
            std::lock_guard<std::mutex> guard(lock_);
            chain_ = &chain;
            if (cancelled_) chain.Cancel();
        }
        bool connected = chain.Connect(socket, target, &report.failures);
        {
            std::lock_guard<std::mutex> guard(lock_);
            chain_ = nullptr;
        }
        for (const RouteAttemptRecord& record : chain.Attempts()) {
            // A route ruled out before starting gets only a "failed" step with ms -1, and one
            // neither ruled out nor started gets no step at all.
            if (record.ruledOut && !record.started) {
                report.steps.push_back(
                    {record.route, "failed", -1, FailureCauseId(record.reason.cause), false});
                continue;
            }
            if (!record.started) continue;
            const int endMs = MsBetween(start, record.endedAt);
            report.steps.push_back(
                {record.route, "started", MsBetween(start, record.startedAt), {}, true});
            AddProxySteps(record, start, &report.steps);
            if (record.won) {
                // Proxy routes get their "connected" step from their handshake trace; the direct
                // route has no trace, so its step is written here at the route's end time.
                if (record.route == RouteKind::Direct) {
                    report.steps.push_back({record.route, "connected", endMs, {}, true});
                }
                report.steps.push_back({record.route, "won", endMs, {}, true});
            } else if (record.connected) {
                report.steps.push_back({record.route, "closed", endMs, "lost the race", true});
            } else {
                report.steps.push_back(
                    {record.route, "failed", endMs, FailureCauseId(record.reason.cause), false});
            }
        }
        // With no winner, failures already holds the reasons the chain filled in.
        if (!connected) return report;
        report.winner = chain.Winner();
        if (input.tls) {
            ServerTlsTarget tls;
            tls.host = input.serverHost;
            tls.port = input.serverPort;
            tls.pin = input.tlsPin;
            tls.handshakeMs = input.tlsHandshakeMs;
            FailureReason reason;
            // On a TLS failure the reason is appended after any route reasons, and the key
            // exchange is not tried.
            if (!StartServerTls(socket, *report.winner, tls, &reason)) {
                report.tlsFailed = true;
                report.steps.push_back(
                    {*report.winner, "tls", MsSince(start), FailureCauseId(reason.cause), false});
                report.failures.push_back(std::move(reason));
                return report;
            }
            report.steps.push_back(
                {*report.winner, "tls", MsSince(start), TlsDetail(*socket.GetTlsFacts()), true});
        }
        // The key exchange is a step either way, and it is ok only when done.
        report.keyExchangeDone = socket.StartSecureChannel(input.keyExchangeMs);
        report.steps.push_back({*report.winner, "key_exchange", MsSince(start),
                                report.keyExchangeDone ? "done" : "failed",
                                report.keyExchangeDone});
    } catch (const std::exception&) {
        // A socket the system refused.
        FailureReason reason;
        // The steps built so far stay in the report, with a SystemError reason appended.
        reason.cause = FailureCause::SystemError;
        report.failures.push_back(reason);
    }
    return report;
}

}  // namespace ostiva
