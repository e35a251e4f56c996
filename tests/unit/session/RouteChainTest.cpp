// The race of the ways to the server: staggered starts, the choice of the
// winner, the losers stopped, the reasons kept, SOCKS left out after an
// HTTP answer, and a cancel that stops every attempt. The fake routes block
// on conditions rather than sleeps, so the outcome never depends on timing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "session/RouteChain.h"
#include "support/EchoServer.h"
#include "transport/SocketIPv4.h"

namespace ostiva {
namespace {

using Behaviour = std::function<bool(SocketIPv4&, FailureReason*)>;

// A route that runs the test's behaviour and notes that it ran.
class FakeRoute : public Route {
  public:
    FakeRoute(RouteKind kind, Behaviour behaviour)
        : kind_(kind), behaviour_(std::move(behaviour)) {}
    RouteKind Kind() const override { return kind_; }
    // Sets ran before running the behaviour, so a thread polling it sees the attempt while the
    // behaviour still blocks. The route kind is stamped on the reason first, so each behaviour
    // only fills in the cause. stopped is read after the behaviour returns, so it records whether
    // the socket had been shut down by the time this attempt ended.
    bool Connect(SocketIPv4& socket, const RouteTarget&, FailureReason* reason) override {
        ran = true;
        reason->route = kind_;
        bool connected = behaviour_(socket, reason);
        stopped = socket.IsShutDown();
        return connected;
    }
    // Atomic because the test's other threads, such as the canceller, poll these flags while
    // Connect is running.
    std::atomic<bool> ran{false};
    std::atomic<bool> stopped{false};

  private:
    RouteKind kind_;
    Behaviour behaviour_;
};

// Blocks like a connect into a firewall that drops, until the chain shuts
// the socket down (bounded, so a fault fails the test instead of hanging).
bool WaitForShutdown(SocketIPv4& socket, FailureReason* reason) {
    // At most 10000 sleeps of one millisecond, so ten seconds at the least. It always returns
    // false, with Cancelled when the shutdown came and TimedOut when the bound ran out.
    for (int i = 0; i < 10000 && !socket.IsShutDown(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reason->cause = socket.IsShutDown() ? FailureCause::Cancelled : FailureCause::TimedOut;
    return false;
}

bool Refuse(SocketIPv4&, FailureReason* reason) {
    reason->cause = FailureCause::Refused;
    return false;
}

bool Succeed(SocketIPv4&, FailureReason*) {
    return true;
}

// Returns at the bound without saying whether the flag was set, so a flag that never comes shows
// up later as a failed expectation.
void WaitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Keeps raw pointers beside the owning ones, so a test can still inspect its fakes after owned has
// been moved into the RouteChain. Moving the unique_ptrs leaves the objects where they are.
struct Routes {
    std::vector<FakeRoute*> fakes;
    std::vector<std::unique_ptr<Route>> owned;

    FakeRoute& Add(RouteKind kind, Behaviour behaviour) {
        owned.push_back(std::make_unique<FakeRoute>(kind, std::move(behaviour)));
        // The cast holds because the element was created as a FakeRoute on the line above.
        fakes.push_back(static_cast<FakeRoute*>(owned.back().get()));
        return *fakes.back();
    }
};

// Direct blocks until shut down, and the HTTP route starts once the 100 ms head start has passed
// and connects at once. That connection wins and Direct is stopped. SOCKS4's turn would come only
// later, so it never runs, yet it still has an entry in Attempts.
TEST(RouteRace, ADroppedDirectRouteLetsTheNextStartAfterTheHeadStartAndIsStopped) {
    test::EchoServer echo;
    Routes routes;
    FakeRoute& direct = routes.Add(RouteKind::Direct, WaitForShutdown);
    // The proxy route really connects, so the caller's socket must end up
    // holding that very connection.
    routes.Add(RouteKind::HttpConnect, [&](SocketIPv4& socket, FailureReason*) {
        return socket.Connect(AddressIPv4::Resolve(u"127.0.0.1", echo.Port()), 2000);
    });
    FakeRoute& socks = routes.Add(RouteKind::Socks4, Succeed);
    constexpr int kHeadStartMs = 100;
    RouteChain chain(std::move(routes.owned), kHeadStartMs);
    SocketIPv4 socket;
    std::vector<FailureReason> failures;
    ASSERT_TRUE(chain.Connect(socket, RouteTarget{}, &failures));
    EXPECT_EQ(chain.Winner(), RouteKind::HttpConnect);
    EXPECT_TRUE(direct.stopped);
    EXPECT_FALSE(socks.ran) << "a route behind the winner starts only when it is due";
    const auto& attempts = chain.Attempts();
    ASSERT_EQ(attempts.size(), 3u);
    // The minus one allows a millisecond of rounding in the measured start.
    EXPECT_GE(attempts[1].startMs, kHeadStartMs - 1);
    AddressIPv4 peer;
    ASSERT_TRUE(socket.GetPeerAddress(&peer));
    // An echo through the caller's socket shows that the winning connection itself was handed over
    // to it.
    socket.SendBytes("won", 3);
    char back[4] = {};
    EXPECT_EQ(socket.ReceiveExact(back, 3, 5000), 3u);
    EXPECT_STREQ(back, "won");
    std::string trace;
    for (const auto& line : socket.proxyTrace) trace += line + "\n";
    EXPECT_NE(trace.find("routes: http_connect won"), std::string::npos) << trace;
    EXPECT_NE(trace.find("routes: direct failed"), std::string::npos) << trace;
}

// Direct starts at 0 and HTTP at 200 ms. HTTP is ready first, and Direct follows within HTTP's
// head start, so Direct wins. HTTP is recorded as connected but not won.
TEST(RouteRace, AnEarlierRouteReadyWithinTheHeadStartOfALaterOneIsPreferred) {
    std::atomic<bool> proxyReady{false};
    {
        Routes routes;
        // Direct becomes ready just after the proxy route: within the head
        // start, so it is taken and the proxy's tunnel is closed.
        routes.Add(RouteKind::Direct, [&](SocketIPv4&, FailureReason*) {
            WaitUntil(proxyReady);
            return true;
        });
        routes.Add(RouteKind::HttpConnect, [&](SocketIPv4&, FailureReason*) {
            proxyReady = true;
            return true;
        });
        RouteChain chain(std::move(routes.owned), 200);
        SocketIPv4 socket;
        std::vector<FailureReason> failures;
        ASSERT_TRUE(chain.Connect(socket, RouteTarget{}, &failures));
        EXPECT_EQ(chain.Winner(), RouteKind::Direct);
        EXPECT_TRUE(chain.Attempts()[1].connected);
        EXPECT_FALSE(chain.Attempts()[1].won);
    }
    {
        // A route that fails at once does not hold the next back.
        Routes routes;
        routes.Add(RouteKind::Direct, Refuse);
        routes.Add(RouteKind::HttpConnect, Succeed);
        // With a 5000 ms head start, a start of HTTP before 5000 ms shows that Direct's refusal
        // released the next route at once, not after the head start.
        RouteChain chain(std::move(routes.owned), 5000);
        SocketIPv4 socket;
        std::vector<FailureReason> failures;
        ASSERT_TRUE(chain.Connect(socket, RouteTarget{}, &failures));
        EXPECT_EQ(chain.Winner(), RouteKind::HttpConnect);
        EXPECT_LT(chain.Attempts()[1].startMs, 5000);
    }
}

TEST(RouteRace, WhenEveryRouteFailsEachReasonIsKeptInOrder) {
    Routes routes;
    routes.Add(RouteKind::Direct, Refuse);
    routes.Add(RouteKind::Socks5, [](SocketIPv4&, FailureReason* reason) {
        reason->cause = FailureCause::CredentialsRefused;
        return false;
    });
    RouteChain chain(std::move(routes.owned), 50);
    SocketIPv4 socket;
    std::vector<FailureReason> failures;
    // Each route gets one reason in chain order, and Winner() tests false when nothing connected.
    EXPECT_FALSE(chain.Connect(socket, RouteTarget{}, &failures));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].route, RouteKind::Direct);
    EXPECT_EQ(failures[0].cause, FailureCause::Refused);
    EXPECT_EQ(failures[1].route, RouteKind::Socks5);
    EXPECT_EQ(failures[1].cause, FailureCause::CredentialsRefused);
    EXPECT_FALSE(chain.Winner());
}

TEST(RouteRace, AProxyThatAnsweredAsHttpIsSentNoSocksRequest) {
    std::atomic<bool> socksStarted{false};
    Routes routes;
    routes.Add(RouteKind::Direct, Refuse);
    // Slow to refuse, so the SOCKS4 route is already running when the
    // status line comes: it is stopped. SOCKS5 never starts.
    routes.Add(RouteKind::HttpConnect, [&](SocketIPv4&, FailureReason* reason) {
        // Holding the HTTP answer until SOCKS4 is running makes the stop of a running SOCKS
        // attempt certain, with no timing involved.
        WaitUntil(socksStarted);
        reason->step = FailureStep::Authenticate;
        reason->cause = FailureCause::SchemeNotOffered;
        reason->status = 407;
        return false;
    });
    FakeRoute& socks4 = routes.Add(RouteKind::Socks4, [&](SocketIPv4& socket, FailureReason* r) {
        socksStarted = true;
        return WaitForShutdown(socket, r);
    });
    FakeRoute& socks5 = routes.Add(RouteKind::Socks5, Succeed);
    RouteChain chain(std::move(routes.owned), 50);
    SocketIPv4 socket;
    // These proxy host and port values are the ones the SOCKS reasons are expected to report.
    socket.proxyHost.SetString(u"127.0.0.1");
    socket.proxyPort = 3128;
    std::vector<FailureReason> failures;
    EXPECT_FALSE(chain.Connect(socket, RouteTarget{}, &failures));
    EXPECT_TRUE(socks4.stopped);
    EXPECT_FALSE(socks5.ran);
    // Four reasons: Direct's refusal, HTTP's 407, and one NotSocksProxy each for SOCKS4, which was
    // stopped, and SOCKS5, which never ran.
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[1].cause, FailureCause::SchemeNotOffered);
    for (size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failures[i].cause, FailureCause::NotSocksProxy);
        EXPECT_EQ(failures[i].status, 407);
        EXPECT_EQ(failures[i].host, "127.0.0.1");
        EXPECT_EQ(failures[i].port, 3128);
    }
    EXPECT_EQ(failures[2].route, RouteKind::Socks4);
    EXPECT_EQ(failures[3].route, RouteKind::Socks5);
}

TEST(RouteRace, CancelStopsEveryAttemptAtOnce) {
    Routes routes;
    FakeRoute& direct = routes.Add(RouteKind::Direct, WaitForShutdown);
    FakeRoute& proxy = routes.Add(RouteKind::HttpConnect, WaitForShutdown);
    RouteChain chain(std::move(routes.owned), 20);
    // proxy.ran means both attempts are running (HTTP starts after the 20 ms head start), so the
    // cancel reaches two blocked attempts.
    std::thread canceller([&] {
        WaitUntil(proxy.ran);
        chain.Cancel();
    });
    SocketIPv4 socket;
    std::vector<FailureReason> failures;
    EXPECT_FALSE(chain.Connect(socket, RouteTarget{}, &failures));
    canceller.join();
    EXPECT_TRUE(direct.stopped);
    EXPECT_TRUE(proxy.stopped);
    ASSERT_FALSE(failures.empty());
    // Both attempts block in WaitForShutdown, so each reason must read Cancelled rather than
    // TimedOut.
    for (const auto& failure : failures) EXPECT_EQ(failure.cause, FailureCause::Cancelled);
}

TEST(RouteChain, NothingRunsOnACancelledSocketAndTheReasonSaysSo) {
    Routes routes;
    FakeRoute& direct = routes.Add(RouteKind::Direct, Succeed);
    RouteChain chain(std::move(routes.owned));
    SocketIPv4 socket;
    // Shut down before Connect, so the chain must report a single Cancelled reason carrying the
    // target's host and start no route.
    socket.Shutdown();
    RouteTarget target;
    target.host = u"server.example";
    target.port = 443;
    std::vector<FailureReason> failures;
    EXPECT_FALSE(chain.Connect(socket, target, &failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].cause, FailureCause::Cancelled);
    EXPECT_EQ(failures[0].host, "server.example");
    EXPECT_FALSE(direct.ran);
}

TEST(RouteChain, TheRouteThatWorkedLastGoesFirstAndTheOthersKeepTheirOrder) {
    // Per the expected order, mode 1 gives four routes. PreferFirst moves SOCKS4 to the front and
    // leaves the other three in their order.
    RouteChain chain = RouteChain::ForProxyMode(1);
    chain.PreferFirst(RouteKind::Socks4);
    EXPECT_EQ(chain.Order(), (std::vector<RouteKind>{RouteKind::Socks4, RouteKind::Direct,
                                                     RouteKind::HttpConnect, RouteKind::Socks5}));
    RouteChain direct = RouteChain::ForProxyMode(0);
    // Mode 0 yields only Direct, so preferring a route it lacks leaves the order unchanged.
    direct.PreferFirst(RouteKind::Socks5);
    EXPECT_EQ(direct.Order(), std::vector<RouteKind>{RouteKind::Direct});
}

}  // namespace
}  // namespace ostiva
