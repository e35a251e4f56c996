/*
 * Connects to a server over several routes at once, staggered by a head start. RouteChain owns the
 * routes and their order. Each Connect builds a Race that gives every route its own socket,
 * carrying the caller's proxy settings, and its own thread. The calling thread stays in
 * Race::Decide and chooses the winner, waking on a condition variable whenever an attempt reports
 * or a head start runs out; attempts report under the same mutex. Afterwards the losers are shut
 * down and joined, the winner's handle moves into the caller's socket, and per-route records feed
 * the trace and the failure list. Cancel reaches the running race through race_ under cancelLock_.
 */
#include "session/RouteChain.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "session/DirectRoute.h"
#include "transport/SocketIPv4.h"
#include "util/Exception.h"
#include "util/Format.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, truncated toward zero: two points 1.9 ms apart give 1.
int MsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// The routes that go through the proxy's host and port as SOCKS.
bool IsSocks(RouteKind kind) {
    return kind == RouteKind::Socks4 || kind == RouteKind::Socks5;
}

// Only these fields are copied; everything else on the attempt's socket keeps the values a fresh
// SocketIPv4 has.
void CopyProxySettings(const SocketIPv4& from, SocketIPv4& to) {
    to.raiseOnFailure = from.raiseOnFailure;
    to.proxyMode = from.proxyMode;
    to.proxyHost = from.proxyHost;
    to.proxyPort = from.proxyPort;
    to.proxyIdAnsi = from.proxyIdAnsi;
    to.proxyId = from.proxyId;
    to.proxyPasswordAnsi = from.proxyPasswordAnsi;
    to.proxyPassword = from.proxyPassword;
    to.proxyTimeoutMs = from.proxyTimeoutMs;
}

}  // namespace

// One Connect: an attempt per route, started one head start apart, and the
// decision which one the caller gets. The calling thread decides; each
// attempt's thread only runs its route and reports.
class RouteChain::Race {
  public:
    // Keeps references to the caller's settings and target, so the race must not outlive them;
    // Connect keeps both alive for the race's whole life. Attempts follow the routes' order, which
    // is the order of preference Decide uses.
    Race(std::vector<std::unique_ptr<Route>>& routes, const SocketIPv4& settings,
         const RouteTarget& target, int headStartMs)
        : settings_(settings), target_(target), headStart_(std::chrono::milliseconds(headStartMs)) {
        attempts_.resize(routes.size());
        for (size_t i = 0; i < routes.size(); ++i) attempts_[i].route = routes[i].get();
    }

    ~Race() {
        // Only when Run never ran, or threw: no thread outlives the race.
        for (auto& attempt : attempts_) {
            if (attempt.socket) attempt.socket->Shutdown();
            if (attempt.thread.joinable()) attempt.thread.join();
        }
    }

    // Runs until a winner is chosen, every route has failed or the race is
    // cancelled. The index of the winner, or -1. Every attempt but the
    // winner has been shut down and every thread joined on return.
    int Run() {
        // start_ is the zero of every record's startMs and endMs.
        start_ = Clock::now();
        int winner = Decide();
        StopAndJoin(winner);
        return winner;
    }

    // Shutting down a running attempt's socket makes its route return early. The notify wakes
    // Decide, which sees cancelled_ and returns -1, so waiting attempts are never started.
    void Cancel() {
        std::lock_guard<std::mutex> guard(lock_);
        cancelled_ = true;
        for (auto& attempt : attempts_) {
            if (attempt.state == State::Running && attempt.socket) attempt.socket->Shutdown();
        }
        changed_.notify_all();
    }

    // Valid only for the winner after Run, since StopAndJoin resets every loser's socket.
    int ReleaseHandle(int index) { return attempts_[index].socket->ReleaseHandle(); }

    std::vector<RouteAttemptRecord> Records(int winner) const {
        std::vector<RouteAttemptRecord> records;
        for (size_t i = 0; i < attempts_.size(); ++i) {
            const Attempt& attempt = attempts_[i];
            RouteAttemptRecord record;
            record.route = attempt.route->Kind();
            // Started covers Running, Connected and Failed. An attempt that failed inside
            // StartAttempt counts as started, with start and end both set there.
            record.started = attempt.state != State::Waiting && attempt.state != State::Skipped;
            record.connected = attempt.state == State::Connected;
            record.won = static_cast<int>(i) == winner;
            if (record.started) {
                record.startMs = MsBetween(start_, attempt.start);
                record.endMs = MsBetween(start_, attempt.end);
                record.startedAt = attempt.start;
                record.endedAt = attempt.end;
            }
            // A connected loser keeps an empty reason in its record.
            if (attempt.state == State::Failed || attempt.state == State::Skipped) {
                record.reason = attempt.reason;
            }
            record.ruledOut = attempt.ruledOut;
            record.trace = attempt.trace;
            record.steps = attempt.steps;
            records.push_back(std::move(record));
        }
        return records;
    }

  private:
    // Waiting: not started; Running: thread launched; Connected or Failed: the thread reported (or
    // launching failed); Skipped: ruled out before starting. States only move forward through
    // these.
    enum class State { Waiting, Running, Connected, Failed, Skipped };

    struct Attempt {
        Route* route = nullptr;
        State state = State::Waiting;
        std::unique_ptr<SocketIPv4> socket;
        std::thread thread;
        // Stopped because the proxy turned out to speak HTTP.
        bool ruledOut = false;
        FailureReason reason;
        std::vector<std::string> trace;
        std::vector<ProxyStepRecord> steps;
        Clock::time_point start{};
        Clock::time_point end{};
    };

    // With a 300 ms head start and three routes, route 0 starts at once. If it neither connects
    // nor fails, route 1 starts at 300 ms and route 2 at 600 ms. If route 1 connects at 450 ms
    // while route 0 still runs, route 0 has until 750 ms to connect and win instead. At 750 ms
    // route 1 is returned.
    int Decide() {
        std::unique_lock<std::mutex> lock(lock_);
        Clock::time_point nextStart = Clock::now();
        std::optional<Clock::time_point> firstReady;
        for (;;) {
            if (cancelled_) return -1;
            // Runs first on every pass, so a waiting SOCKS attempt that an HTTP answer rules out
            // becomes Skipped before it could be started.
            RuleOutSocksAfterHttpAnswer();
            Clock::time_point now = Clock::now();
            int best = FirstIn(State::Connected);
            if (best >= 0) {
                // firstReady is when a connected attempt was first seen, not when it connected. It
                // is never reset, even when an earlier route later becomes best.
                if (!firstReady) firstReady = now;
                // An earlier route still running gets one head start to
                // become ready too.
                if (!AnyRunningBefore(best) || now >= *firstReady + headStart_) return best;
                changed_.wait_until(lock, *firstReady + headStart_);
                continue;
            }
            int next = FirstIn(State::Waiting);
            bool running = FirstIn(State::Running) >= 0;
            // The next waiting route starts when the last start's head start is over, or at once
            // when nothing is running. This is how a route that fails at once lets the next one
            // start at once.
            if (next >= 0 && (!running || now >= nextStart)) {
                StartAttempt(next, lock);
                // Taken after StartAttempt, so the head start runs from the thread's launch.
                nextStart = Clock::now() + headStart_;
                continue;
            }
            // Every route has failed or been skipped, and none connected.
            if (next < 0 && !running) return -1;
            if (next >= 0)
                changed_.wait_until(lock, nextStart);
            else
                changed_.wait(lock);
        }
    }

    // The lowest index comes first, so among several connected attempts the most preferred one is
    // taken.
    int FirstIn(State state) const {
        for (size_t i = 0; i < attempts_.size(); ++i) {
            if (attempts_[i].state == state) return static_cast<int>(i);
        }
        return -1;
    }

    bool AnyRunningBefore(int index) const {
        for (int i = 0; i < index; ++i) {
            if (attempts_[i].state == State::Running) return true;
        }
        return false;
    }

    // Called with the lock held; the attempt's thread reports under it.
    void StartAttempt(int index, std::unique_lock<std::mutex>&) {
        Attempt& attempt = attempts_[index];
        attempt.start = Clock::now();
        attempt.state = State::Running;
        try {
            // If the socket or the thread cannot be made, the catch marks the attempt Failed with
            // SystemError. Decide then sees nothing running and starts the next route at once.
            attempt.socket = std::make_unique<SocketIPv4>();
            CopyProxySettings(settings_, *attempt.socket);
            // The thread reaches attempts_[index] by reference. attempts_ is sized once in the
            // constructor and never resized here, so that element stays in place.
            attempt.thread = std::thread([this, index] { RunAttempt(index); });
        } catch (const std::exception&) {
            // No socket or no thread: the route cannot run; the next may.
            attempt.state = State::Failed;
            attempt.end = Clock::now();
            attempt.reason = FailureReason{};
            attempt.reason.route = attempt.route->Kind();
            attempt.reason.cause = FailureCause::SystemError;
        }
    }

    // On the attempt's own thread.
    void RunAttempt(int index) {
        Attempt& attempt = attempts_[index];
        FailureReason reason;
        // The route connects without the lock, so Cancel, Decide and other attempts' reports are
        // not held up; only the report below takes the lock.
        bool connected = attempt.route->Connect(*attempt.socket, target_, &reason);
        std::lock_guard<std::mutex> guard(lock_);
        attempt.end = Clock::now();
        // A ruled-out attempt counts as failed even if its route connected, so it can never win.
        if (attempt.ruledOut) {
            // The reason was set when it was stopped.
            attempt.state = State::Failed;
        } else {
            attempt.state = connected ? State::Connected : State::Failed;
            attempt.reason = std::move(reason);
        }
        changed_.notify_all();
    }

    // An HTTP status line from the proxy's port means it is no SOCKS
    // server: the SOCKS routes through it are left out, or stopped.
    void RuleOutSocksAfterHttpAnswer() {
        // The status comes from the last failed HTTP CONNECT attempt with a non-zero status; 0
        // means no HTTP answer was seen.
        int status = 0;
        for (const Attempt& attempt : attempts_) {
            if (attempt.route->Kind() == RouteKind::HttpConnect && attempt.state == State::Failed &&
                attempt.reason.status != 0) {
                status = attempt.reason.status;
            }
        }
        if (status == 0) return;
        for (Attempt& attempt : attempts_) {
            // Attempts already ruled out are passed over, so the reason is written and the socket
            // shut down once per attempt.
            if (!IsSocks(attempt.route->Kind()) || attempt.ruledOut) continue;
            if (attempt.state != State::Waiting && attempt.state != State::Running) continue;
            attempt.ruledOut = true;
            attempt.reason = FailureReason{};
            attempt.reason.route = attempt.route->Kind();
            attempt.reason.step = FailureStep::Request;
            attempt.reason.cause = FailureCause::NotSocksProxy;
            attempt.reason.host = ToUtf8(settings_.proxyHost.view());
            attempt.reason.port = static_cast<uint16_t>(settings_.proxyPort);
            attempt.reason.status = status;
            if (attempt.state == State::Waiting) {
                attempt.state = State::Skipped;
            } else {
                // The attempt's thread then reports through RunAttempt, which marks it Failed and
                // keeps this reason.
                attempt.socket->Shutdown();
            }
        }
    }

    // Shuts down every attempt but the winner, waits for their threads.
    void StopAndJoin(int winner) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (size_t i = 0; i < attempts_.size(); ++i) {
                // Done under lock_, the same lock Cancel and RuleOutSocksAfterHttpAnswer hold when
                // they shut sockets down.
                if (static_cast<int>(i) != winner && attempts_[i].socket) {
                    attempts_[i].socket->Shutdown();
                }
            }
        }
        // Joined outside the lock: each thread takes lock_ to report, so joining while holding it
        // would deadlock.
        for (auto& attempt : attempts_) {
            if (attempt.thread.joinable()) attempt.thread.join();
        }
        // Each loser's connection is closed now, before the winner carries a
        // byte of the session; its trace stays for the report.
        for (size_t i = 0; i < attempts_.size(); ++i) {
            Attempt& attempt = attempts_[i];
            if (!attempt.socket) continue;
            // Copied only after every join, so no attempt thread is still running its route on the
            // socket.
            attempt.trace = attempt.socket->proxyTrace;
            attempt.steps = attempt.socket->proxySteps;
            if (static_cast<int>(i) != winner) attempt.socket.reset();
        }
    }

    const SocketIPv4& settings_;
    const RouteTarget& target_;
    const Clock::duration headStart_;
    Clock::time_point start_{};
    std::vector<Attempt> attempts_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Set only by Cancel under lock_; once set, Decide returns -1 on its next pass.
    bool cancelled_ = false;
};

RouteChain::RouteChain(std::vector<std::unique_ptr<Route>> routes, int headStartMs)
    : routes_(std::move(routes)), headStartMs_(headStartMs) {
    // Null routes are dropped, so every remaining route can be asked for its Kind and run.
    std::erase(routes_, nullptr);
}

RouteChain::~RouteChain() = default;

RouteChain RouteChain::ForProxyMode(int proxyMode) {
    std::vector<std::unique_ptr<Route>> routes;
    routes.push_back(std::make_unique<DirectRoute>());
    if (proxyMode > 0) {
        for (auto& route : MakeProxyRoutes()) routes.push_back(std::move(route));
    }
    return RouteChain(std::move(routes));
}

void RouteChain::PreferFirst(RouteKind kind) {
    auto found = std::find_if(routes_.begin(), routes_.end(),
                              [kind](const auto& route) { return route->Kind() == kind; });
    // Rotating the range from the front through the found route moves that route to the front and
    // shifts the ones before it back by one. Direct, HttpConnect, Socks4, Socks5 preferring Socks4
    // gives Socks4, Direct, HttpConnect, Socks5. Only the first match moves.
    if (found != routes_.end()) std::rotate(routes_.begin(), found, found + 1);
}

std::vector<RouteKind> RouteChain::Order() const {
    std::vector<RouteKind> order;
    for (const auto& route : routes_) order.push_back(route->Kind());
    return order;
}

// Reads the records of the last Connect. A Connect cancelled after its race chose a winner still
// marks that route won here.
std::optional<RouteKind> RouteChain::Winner() const {
    for (const auto& record : records_) {
        if (record.won) return record.route;
    }
    return std::nullopt;
}

// Nothing in this class clears cancelled_, so after Cancel every later Connect on this chain fails
// with Cancelled.
void RouteChain::Cancel() {
    std::lock_guard<std::mutex> guard(cancelLock_);
    cancelled_ = true;
    if (race_) race_->Cancel();
}

namespace {

// The chain's own lines of the trace, then the route's proxy trace.
void AppendTrace(const RouteAttemptRecord& record, std::vector<std::string>* trace) {
    // Routes the race never reached add nothing. A route that did not start adds a line only when
    // it was ruled out.
    const char* route = RouteKindId(record.route);
    if (!record.started) {
        if (record.ruledOut) {
            trace->push_back(
                FormatNarrow("routes: %s not tried (the proxy answered as HTTP)", {route}));
        }
        return;
    }
    trace->push_back(FormatNarrow("routes: %s started at %d ms", {route, record.startMs}));
    for (const auto& line : record.trace) trace->push_back(line);
    if (record.won) {
        trace->push_back(FormatNarrow("routes: %s won at %d ms", {route, record.endMs}));
    } else if (record.connected) {
        trace->push_back(FormatNarrow("routes: %s connected at %d ms, closed as a loser",
                                      {route, record.endMs}));
    } else {
        trace->push_back(FormatNarrow("routes: %s failed at %d ms (%s)",
                                      {route, record.endMs, FailureCauseId(record.reason.cause)}));
    }
}

}  // namespace

// The race lives on this stack frame. race_ points to it only between the two locked sections, so
// a Cancel from another thread either sets cancelled_ before the race is published, and the race
// never runs, or reaches the live race.
bool RouteChain::Connect(SocketIPv4& socket, const RouteTarget& target,
                         std::vector<FailureReason>* failures) {
    failures->clear();
    records_.clear();
    Race race(routes_, socket, target, headStartMs_);
    bool cancelled;
    {
        std::lock_guard<std::mutex> guard(cancelLock_);
        // A cancel, or a socket already shut down, means no route starts. The records stay empty
        // and the failure list gets one Cancelled reason.
        cancelled = cancelled_ || socket.IsShutDown();
        if (!cancelled) race_ = &race;
    }
    int winner = -1;
    if (!cancelled) {
        winner = race.Run();
        std::lock_guard<std::mutex> guard(cancelLock_);
        race_ = nullptr;
        // Re-read after the race: a Cancel that came while the race ran leaves even a winner's
        // connection unused.
        cancelled = cancelled_;
        records_ = race.Records(winner);
    }
    for (const auto& record : records_) AppendTrace(record, &socket.proxyTrace);
    if (winner >= 0 && !cancelled) {
        // Taken before the race is destroyed, because its destructor shuts down every socket the
        // race still holds.
        socket.AdoptHandle(race.ReleaseHandle(winner));
        return true;
    }
    for (const auto& record : records_) {
        // Connected losers are left out. A ruled-out route counts even when it never started, so
        // the list keeps preference order with one reason per tried or ruled-out route.
        if (!record.connected && (record.started || record.ruledOut)) {
            failures->push_back(record.reason);
        }
    }
    if (failures->empty()) {
        // Cancelled before the first route, or no route at all.
        FailureReason none;
        // With no route reasons, this cause tells a cancel apart from a chain where nothing was
        // tried.
        none.cause = cancelled ? FailureCause::Cancelled : FailureCause::Failed;
        none.host = ToUtf8(target.host);
        none.port = target.port;
        failures->push_back(std::move(none));
    }
    return false;
}

}  // namespace ostiva
