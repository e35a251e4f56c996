// Whole logins to the real ostiva-server through the Negotiate and NTLMv2
// squids, from inside the client namespace of scripts/test-services.sh,
// which reaches the proxies (and the KDC) on the namespace link and not the
// server: only a tunnel gets the login through.

#include <thread>

#include "integration/proxyauth/AuthPeers.h"
#include "integration/session/SessionFixture.h"

namespace ostiva::test {
namespace {

class ProxyAuthLogin : public AuthPeers {
  protected:
    void SetUp() override {
        AuthPeers::SetUp();
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        std::string why;
        bool entered = false;
        std::thread probe([&] { entered = services.EnterClientNamespace(&why); });
        probe.join();
        if (!entered) OSTIVA_GTEST_MISSING_PEER(why);
    }

    std::string ProxySection(const std::string& key, const std::string& id,
                             const std::string& password) const {
        return "[proxy]\nuse=1\naddr=" + services.Value("NETNS_HOST_ADDR") +
               "\nport=" + services.Value(key) + "\nid=" + id + "\npw=" + password + "\n";
    }

    bool LoginInNamespace(Console& console) {
        bool ok = false;
        std::thread inside([&] {
            std::string why;
            if (!services.EnterClientNamespace(&why)) {
                ADD_FAILURE() << why;
                return;
            }
            ok = console.Login(u"alice", u"secret-a");
        });
        inside.join();
        return ok;
    }

    static std::string Reasons(const Console& console) {
        std::string text;
        for (const FailureReason& reason : console.client->LastLoginFailure().routes) {
            text +=
                std::string(RouteKindId(reason.route)) + ": " + FailureCauseId(reason.cause) + "\n";
        }
        return text;
    }

    ServerProcess server;
};

TEST_F(ProxyAuthLogin, ThroughNtlmV2) {
    REQUIRE_AUTH_PEER("SQUID_NTLMV2_PORT");
    Console console(server, {},
                    ProxySection("SQUID_NTLMV2_PORT", services.Value("NTLMV2_USER"),
                                 services.Value("NTLMV2_PASSWORD")));
    ASSERT_TRUE(LoginInNamespace(console)) << Reasons(console);
    EXPECT_TRUE(WaitForSession(server, "alice"));
}

TEST_F(ProxyAuthLogin, ThroughNegotiateWithTheTicketOfTheCache) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_PORT");
    ASSERT_TRUE(Kinit(services.Value("KERBEROS_PASSWORD")));
    Console console(server, {}, ProxySection("SQUID_NEGOTIATE_PORT", "", ""));
    ASSERT_TRUE(LoginInNamespace(console)) << Reasons(console);
    EXPECT_TRUE(WaitForSession(server, "alice"));
    // The session's records travel through the tunnel too.
    console.client->RequestNewCode();
    EXPECT_NE(console.events.WaitForCreatedCode(), 0);
}

}  // namespace
}  // namespace ostiva::test
