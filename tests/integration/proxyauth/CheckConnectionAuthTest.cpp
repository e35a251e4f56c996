// `ostiva-cli --check-connection` through the Negotiate and NTLMv2 squids,
// from the client namespace where only the proxies (and the KDC) are
// reachable: it names what the proxy offered and the scheme it used, says
// when Negotiate had no ticket and another scheme followed, and never shows
// a password or a token.

#include <fstream>

#include "integration/proxyauth/AuthPeers.h"
#include "support/CheckConnectionRun.h"
#include "support/ServerProcess.h"

namespace ostiva::test {
namespace {

class CheckConnectionAuth : public AuthPeers {
  protected:
    void SetUp() override {
        AuthPeers::SetUp();
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        if (::access(("/var/run/netns/" + services.Value("NETNS")).c_str(), F_OK) != 0) {
            OSTIVA_GTEST_MISSING_PEER("no network namespace " + services.Value("NETNS"));
        }
    }

    // The check through the squid of `key` with the given proxy user; the
    // Kerberos environment of the test (its krb5.conf and ticket cache)
    // goes to the CLI with the environment.
    CheckRun Run(const std::string& key, const std::string& id, const std::string& password) {
        std::string settings = dir.File("info.dat");
        std::ofstream(settings) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server.Port()
                                << "\n[proxy]\nuse=1\naddr=" << services.Value("NETNS_HOST_ADDR")
                                << "\nport=" << services.Value(key) << "\nid=" << id
                                << "\npw=" << password << "\n";
        return RunCheckConnection(services.Value("NETNS"), settings);
    }

    ServerProcess server;
};

TEST_F(CheckConnectionAuth, NegotiateWithTheTicketOfTheCache) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_PORT");
    ASSERT_TRUE(Kinit(services.Value("KERBEROS_PASSWORD")));
    CheckRun run = Run("SQUID_NEGOTIATE_PORT", "", "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "proxy_status"), "407") << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "offered"), "Negotiate") << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "scheme"), "Negotiate (ticket from the ticket cache)")
        << run.output;
    EXPECT_TRUE(run.HasStep("http_connect", "tunnel_open")) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "key_exchange"), "done") << run.output;
    // No Kerberos token reaches the report: squid's tokens and ours are
    // long Base64 runs.
    EXPECT_EQ(run.output.find("YII"), std::string::npos) << run.output;
}

TEST_F(CheckConnectionAuth, WithoutATicketTheNextOfferedSchemeFollowsAndTheReportSaysWhy) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_BASIC_PORT");
    // No realm is known, so the proxy user and password get no ticket; the
    // same pair is the proxy's Basic account.
    ScopedEnvironment noRealm("KRB5_CONFIG", "/dev/null");
    const std::string password = services.Value("KERBEROS_PASSWORD");
    CheckRun run = Run("SQUID_NEGOTIATE_BASIC_PORT", services.Value("KERBEROS_USER"), password);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string offered = run.DetailOf("http_connect", "offered");
    EXPECT_NE(offered.find("Negotiate"), std::string::npos) << run.output;
    EXPECT_NE(offered.find("Basic"), std::string::npos) << run.output;
    const std::string scheme = run.DetailOf("http_connect", "scheme");
    EXPECT_EQ(scheme.rfind("Basic; Negotiate cannot be used", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find(password), std::string::npos);
}

TEST_F(CheckConnectionAuth, NtlmV2AnswersAChallengeWithTargetInformation) {
    REQUIRE_AUTH_PEER("SQUID_NTLMV2_PORT");
    const std::string password = services.Value("NTLMV2_PASSWORD");
    CheckRun run = Run("SQUID_NTLMV2_PORT", services.Value("NTLMV2_USER"), password);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "offered"), "NTLM") << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "scheme"), "NTLM") << run.output;
    bool sentV2 = false;
    for (const auto& event : run.events) {
        sentV2 = sentV2 || (event.value("step", "") == "request_sent" &&
                            event.value("detail", "") == "NTLMv2 Type 3");
    }
    EXPECT_TRUE(sentV2) << run.output;
    EXPECT_EQ(run.DetailOf("http_connect", "key_exchange"), "done") << run.output;
    EXPECT_EQ(run.output.find(password), std::string::npos);
}

}  // namespace
}  // namespace ostiva::test
