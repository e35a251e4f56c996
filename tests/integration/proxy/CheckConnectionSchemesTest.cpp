// `ostiva-cli --check-connection` from the client namespace of
// scripts/test-services.sh, where only the proxies are reachable: through
// squid with each authentication scheme it reports the proxy's status, the
// schemes it offered, the scheme used, the tunnel and the key exchange, each
// with its time, and never the password; a wrong password fails with its
// reason and no SOCKS request to squid.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/CheckConnectionRun.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

struct SchemeCase {
    const char* name;
    const char* portKey;
    const char* userKey;
    const char* scheme;
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
    *os << c.name;
}

const SchemeCase kBasic{"Basic", "SQUID_BASIC_PORT", "PROXY_USER", "Basic"};
const SchemeCase kDigest{"Digest", "SQUID_DIGEST_PORT", "PROXY_USER", "Digest"};
const SchemeCase kNtlm{"Ntlm", "SQUID_NTLM_PORT", "NTLM_USER", "NTLM"};

class CheckConnectionSchemes : public ::testing::TestWithParam<SchemeCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        if (!TestServices::Listening(services.Port(GetParam().portKey))) {
            OSTIVA_GTEST_MISSING_PEER(TestServices::NotRunning(GetParam().portKey));
        }
        std::string why;
        if (::access(("/var/run/netns/" + services.Value("NETNS")).c_str(), F_OK) != 0) {
            OSTIVA_GTEST_MISSING_PEER("no network namespace " + services.Value("NETNS"));
        }
    }

    // The check's run inside the namespace.
    CheckRun Run(const std::string& password) {
        std::string settings = (dir.path() / "info.dat").string();
        std::ofstream(settings) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server.Port()
                                << "\n[proxy]\nuse=1\naddr=" << services.Value("NETNS_HOST_ADDR")
                                << "\nport=" << services.Value(GetParam().portKey)
                                << "\nid=" << services.Value(GetParam().userKey)
                                << "\npw=" << password << "\n";
        return RunCheckConnection(services.Value("NETNS"), settings);
    }

    const TestServices& services = TestServices::Get();
    ServerProcess server;
    TempDir dir;
};

TEST_P(CheckConnectionSchemes, ReportsTheStatusTheSchemeAndTheTunnel) {
    // ntlm_fake_auth takes any password; the others want the right one.
    const std::string password = services.Value("PROXY_PASSWORD");
    CheckRun run = Run(password);
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.events.empty());
    EXPECT_TRUE(run.events.back().value("ok", false)) << run.output;
    EXPECT_EQ(run.events.back().value("route", ""), "http_connect") << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "proxy_status"), "407") << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "offered"), GetParam().scheme) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "scheme"), GetParam().scheme) << run.output;
    // Every step of the route is timed, in the order it happened.
    int lastMs = 0;
    for (const auto& event : run.events) {
        if (event.value("route", "") != "http_connect" || !event.contains("step")) continue;
        ASSERT_TRUE(event.contains("ms")) << event.dump();
        EXPECT_GE(event.value("ms", -1), lastMs) << event.dump();
        lastMs = event.value("ms", -1);
    }
    EXPECT_TRUE(run.HasStep("http_connect", "tunnel_open")) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "key_exchange"), "done") << run.output;
    EXPECT_EQ(run.output.find(password), std::string::npos);
}

// The peers that check the password (ntlm_fake_auth takes any).
class CheckConnectionRefused : public CheckConnectionSchemes {};

TEST_P(CheckConnectionRefused, AWrongPasswordFailsWithItsReasonAndNoSocksRequest) {
    CheckRun run = Run("wrong-Pass-1");
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_FALSE(run.events.empty());
    const auto& result = run.events.back();
    ASSERT_TRUE(result.contains("routes")) << run.output;
    std::vector<std::string> causes;
    for (const auto& route : result["routes"]) causes.push_back(route.value("cause", ""));
    EXPECT_EQ(causes, (std::vector<std::string>{"refused", "credentials_refused", "not_socks_proxy",
                                                "not_socks_proxy"}))
        << run.output;
    EXPECT_EQ(run.output.find("wrong-Pass-1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Squid, CheckConnectionSchemes, ::testing::Values(kBasic, kDigest, kNtlm),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Squid, CheckConnectionRefused, ::testing::Values(kBasic, kDigest),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostiva::test
