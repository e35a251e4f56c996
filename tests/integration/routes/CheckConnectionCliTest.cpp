// `ostiva-cli --check-connection` from the route-race namespaces: through
// squid behind a firewall that drops the direct path, and with nothing but
// a refused direct path. The peers come from scripts/route-race-peers.sh.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "session/RouteMemory.h"
#include "support/CheckConnectionRun.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"
#include "util/Utf.h"

namespace ostiva::test {
namespace {

// Parses the KEY=VALUE file that the route-race peer script writes. A missing file gives an empty
// map. Lines without '=' are skipped, each value keeps everything after the first '=', and a
// repeated key keeps its last value.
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

// Each test gets its own server process and temporary directory, plus the peers read when the
// fixture is built. The absence of SQUID_PORT is what SetUp takes as the peers not being there.
class CheckConnectionCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server is checked before the peers, so a server that failed to start reports its
        // log.
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        // SQUID_PORT stands for the whole peer set; the tests also index DROP_NETNS, REFUSE_NETNS
        // and DROP_PROXY_ADDR without checking them.
        if (peers.count("SQUID_PORT") == 0) {
            OSTIVA_GTEST_MISSING_PEER(
                "no route-race peers; scripts/route-race-peers.sh start makes them");
        }
    }

    // Runs the check inside the namespace with an info.dat of `proxy` lines.
    CheckRun Run(const std::string& netns, const std::string& proxy) {
        std::string settings = (dir.path() / "info.dat").string();
        std::ofstream(settings) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server.Port()
                                << "\n"
                                << proxy;
        // The temporary ofstream was destroyed at the end of the previous statement, which flushed
        // and closed info.dat before the check reads it.
        return RunCheckConnection(netns, settings);
    }

    // Members initialise in declaration order, so the peers are read before the server starts and
    // the directory is made.
    std::map<std::string, std::string> peers = ReadPeers();
    ServerProcess server;
    TempDir dir;
};

TEST_F(CheckConnectionCli, ThroughSquidWithTheDirectPathDroppedReportsEachStepAndTheWinner) {
    const std::string password = "Hidden-Pass-9";
    CheckRun run = Run(peers["DROP_NETNS"], "[proxy]\nuse=1\naddr=" + peers["DROP_PROXY_ADDR"] +
                                                "\nport=" + peers["SQUID_PORT"] +
                                                "\nid=tester\npw=" + password + "\n");
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.events.empty()) << run.output;
    // The run's last event is taken as its result; the steps that came before it are checked with
    // HasStep.
    const auto& result = run.events.back();
    EXPECT_EQ(result.value("event", ""), "check_result") << run.output;
    EXPECT_TRUE(result.value("ok", false)) << run.output;
    EXPECT_EQ(result.value("route", ""), "http_connect") << run.output;
    // Direct both started and failed while http_connect went through every step, so both routes
    // were tried in this run.
    EXPECT_TRUE(run.HasStep("direct", "started")) << run.output;
    EXPECT_TRUE(run.HasStep("direct", "failed")) << run.output;
    EXPECT_TRUE(run.HasStep("http_connect", "connected")) << run.output;
    EXPECT_TRUE(run.HasStep("http_connect", "tunnel_open")) << run.output;
    EXPECT_TRUE(run.HasStep("http_connect", "key_exchange")) << run.output;
    // The proxy password is written into info.dat but must never reach the CLI's output.
    EXPECT_EQ(run.output.find(password), std::string::npos);
    // A test, not a login: the server saw no helper sign in.
    EXPECT_EQ(server.Control("sessions"), "OK []");
}

TEST_F(CheckConnectionCli, WithNoRouteThatWorksEachReasonIsGivenAndTheStatusIsOne) {
    // An empty proxy text leaves direct as the only route, so exactly one reason is expected in
    // the result.
    CheckRun run = Run(peers["REFUSE_NETNS"], "");
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_FALSE(run.events.empty()) << run.output;
    const auto& result = run.events.back();
    EXPECT_FALSE(result.value("ok", true)) << run.output;
    ASSERT_TRUE(result.contains("routes")) << run.output;
    ASSERT_EQ(result["routes"].size(), 1u) << run.output;
    EXPECT_EQ(result["routes"][0].value("route", ""), "direct");
    EXPECT_EQ(result["routes"][0].value("cause", ""), "refused");
}

TEST_F(CheckConnectionCli, TheRememberedRouteGoesFirstUntilTheProxySettingsChange) {
    // The id and pw are empty, which is why each fingerprint below passes u"" as its user.
    std::string proxy = "[proxy]\nuse=1\naddr=" + peers["DROP_PROXY_ADDR"] +
                        "\nport=" + peers["SQUID_PORT"] + "\nid=\npw=\n";
    int port = std::stoi(peers["SQUID_PORT"]);
    std::u16string host = FromUtf8(peers["DROP_PROXY_ADDR"]);
    // Gives the route of the earliest "started" step in event order, or an empty string when no
    // route started.
    auto firstStarted = [](const CheckRun& run) {
        for (const auto& event : run.events) {
            if (event.value("step", "") == "started") return event.value("route", "");
        }
        return std::string();
    };
    {
        // The last= line pairs a route with the fingerprint of the proxy settings. This
        // fingerprint uses the same use flag 1, host, port and empty user as the proxy section, so
        // the remembered route applies.
        CheckRun run =
            Run(peers["DROP_NETNS"], proxy + "[routes]\nlast=http_connect " +
                                         ProxySettingsFingerprint(1, host, port, u"") + "\n");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.HasStep("http_connect", "tried_first")) << run.output;
        EXPECT_EQ(firstStarted(run), "http_connect") << run.output;
    }
    {
        // Remembered for another proxy port: forgotten, direct goes first.
        CheckRun run =
            Run(peers["DROP_NETNS"], proxy + "[routes]\nlast=http_connect " +
                                         ProxySettingsFingerprint(1, host, port + 1, u"") + "\n");
        EXPECT_EQ(run.status, 0) << run.output;
        // Only the port differs (port + 1), and that mismatch alone is enough for the remembered
        // route to be ignored.
        EXPECT_FALSE(run.HasStep("http_connect", "tried_first")) << run.output;
        EXPECT_EQ(firstStarted(run), "direct") << run.output;
    }
}

}  // namespace
}  // namespace ostiva::test
