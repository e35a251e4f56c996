// Full logins to the real ostiva-server through a real squid from a network
// namespace where the direct path to the server drops every packet (an nft
// rule), and from one where it is refused at once. The namespaces and the
// squid come from scripts/route-race-peers.sh (the route_race_peers
// fixture). Behind the dropping firewall the login must not wait for the
// direct connection's limit: the proxy route starts after its head start.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "integration/session/SessionFixture.h"
#include "session/RouteMemory.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

// What route-race-peers.sh start wrote: KEY=VALUE lines.
std::map<std::string, std::string> ReadPeers() {
    std::map<std::string, std::string> values;
    std::ifstream in("/tmp/ostiva-route-race/env");
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

bool EnterNamespace(const std::string& name, std::string* why) {
    int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = "no network namespace " + name + " (" + std::strerror(errno) + ")";
        return false;
    }
    int rc = ::setns(fd, CLONE_NEWNET);
    ::close(fd);
    if (rc != 0) *why = "cannot enter network namespace " + name;
    return rc == 0;
}

class RouteRaceLogin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        if (peers.count("SQUID_PORT") == 0) {
            OSTIVA_GTEST_MISSING_PEER(
                "no route-race peers; scripts/route-race-peers.sh start makes them");
        }
    }

    // A console whose settings name squid on the namespace's link, with the
    // direct connection's usual 20 s limit.
    std::unique_ptr<Console> ConsoleThrough(const std::string& proxyAddrKey) {
        auto console =
            std::make_unique<Console>(server, std::deque<bool>{},
                                      "[proxy]\nuse=1\naddr=" + peers[proxyAddrKey] +
                                          "\nport=" + peers["SQUID_PORT"] + "\nid=\npw=\n");
        SessionClient::Timeouts timeouts;
        timeouts.connectMs = kDirectLimitMs;
        console->client->SetTimeouts(timeouts);
        return console;
    }

    // Logs in as alice from inside the namespace; the time it took.
    std::chrono::milliseconds LoginIn(const std::string& netnsKey, Console& console, bool* ok) {
        auto start = std::chrono::steady_clock::now();
        std::thread inside([&] {
            std::string why;
            if (!EnterNamespace(peers[netnsKey], &why)) {
                ADD_FAILURE() << why;
                return;
            }
            *ok = console.Login(u"alice", u"secret-a");
        });
        inside.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    static std::string FailureText(const Console& console) {
        const auto& failure = console.client->LastLoginFailure();
        return failure.message ? ToUtf8(failure.message->EnglishText()) : std::string();
    }

    static constexpr int kDirectLimitMs = 20000;
    std::map<std::string, std::string> peers = ReadPeers();
    ServerProcess server;
};

TEST_F(RouteRaceLogin, BehindAFirewallThatDropsTheLoginGoesThroughSquidWithoutWaiting) {
    auto console = ConsoleThrough("DROP_PROXY_ADDR");
    bool ok = false;
    auto took = LoginIn("DROP_NETNS", *console, &ok);
    ASSERT_TRUE(ok) << FailureText(*console);
    // A functional bound, not a measurement: a chain that waited for the
    // direct connection to give up would take the whole 20 s.
    EXPECT_LT(took.count(), kDirectLimitMs / 4) << "the login waited for the dropped direct path";
    std::string trace;
    for (const auto& line : console->client->LastRouteTrace()) trace += line + "\n";
    EXPECT_NE(trace.find("routes: http_connect won"), std::string::npos) << trace;
    EXPECT_NE(trace.find("routes: direct failed"), std::string::npos) << trace;
    EXPECT_EQ(console->client->companyName(), u"Acme Support");
    EXPECT_TRUE(WaitForSession(server, "alice"));
}

TEST_F(RouteRaceLogin, WithTheDirectPathRefusedTheLoginGoesThroughSquid) {
    auto console = ConsoleThrough("REFUSE_PROXY_ADDR");
    bool ok = false;
    LoginIn("REFUSE_NETNS", *console, &ok);
    ASSERT_TRUE(ok) << FailureText(*console);
    EXPECT_TRUE(WaitForSession(server, "alice"));
}

TEST_F(RouteRaceLogin, TheRouteThatWorkedIsRememberedForItsProxySettings) {
    auto console = ConsoleThrough("DROP_PROXY_ADDR");
    bool ok = false;
    LoginIn("DROP_NETNS", *console, &ok);
    ASSERT_TRUE(ok) << FailureText(*console);
    Settings settings(Profile((console->dir.path() / "info.dat").string()));
    int port = std::stoi(peers["SQUID_PORT"]);
    std::string fingerprint =
        ProxySettingsFingerprint(1, FromUtf8(peers["DROP_PROXY_ADDR"]), port, u"");
    EXPECT_EQ(RecallRoute(settings, fingerprint), RouteKind::HttpConnect);
    // Another user name is other settings: nothing is recalled for them.
    EXPECT_FALSE(RecallRoute(
        settings, ProxySettingsFingerprint(1, FromUtf8(peers["DROP_PROXY_ADDR"]), port, u"bob")));
    // The info.dat holds the route and the fingerprint, never the password.
    std::ifstream in(console->dir.path() / "info.dat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("last=http_connect " + fingerprint), std::string::npos) << text;
}

}  // namespace
}  // namespace ostiva::test
