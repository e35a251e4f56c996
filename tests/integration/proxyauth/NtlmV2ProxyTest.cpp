// NTLMv2 through the real squid of scripts/auth-services.sh, whose
// authenticator (scripts/lib/ntlmv2_auth_helper.py) sends target
// information and checks the answer with python3-impacket's NTLM functions,
// apart from the console's code: it refuses NTLMv1 and wrong passwords.

#include "integration/proxyauth/AuthPeers.h"
#include "proxy/ProxyHandshakes.h"

namespace ostiva::test {
namespace {

class NtlmV2 : public AuthPeers {};

TEST_F(NtlmV2, TheRightPasswordOpensTheTunnelWithAnNtlmV2Answer) {
    REQUIRE_AUTH_PEER("SQUID_NTLMV2_PORT");
    const std::string user = services.Value("NTLMV2_USER");
    // Without a domain ("DOMAIN" goes out) and with one.
    for (const std::string& id : {user, "OSTIVA\\" + user}) {
        auto socket =
            Through("SQUID_NTLMV2_PORT", "127.0.0.1", id, services.Value("NTLMV2_PASSWORD"));
        ASSERT_TRUE(ConnectHttpProxy(*socket, target, echo.Port())) << Trace(*socket);
        EXPECT_EQ(RoundTrip(*socket, id), id);
        EXPECT_NE(Trace(*socket).find("NTLMv2 Type 3"), std::string::npos) << Trace(*socket);
    }
}

TEST_F(NtlmV2, AWrongPasswordIsRefused) {
    REQUIRE_AUTH_PEER("SQUID_NTLMV2_PORT");
    auto socket = Through("SQUID_NTLMV2_PORT", "127.0.0.1", services.Value("NTLMV2_USER"),
                          "not-" + services.Value("NTLMV2_PASSWORD"));
    FailureReason failure;
    ASSERT_FALSE(ConnectHttpProxy(*socket, target, echo.Port(), &failure));
    EXPECT_EQ(failure.cause, FailureCause::CredentialsRefused) << Trace(*socket);
    EXPECT_EQ(failure.step, FailureStep::Authenticate);
    EXPECT_EQ(failure.status, 407);
    EXPECT_EQ(failure.detail, "NTLM");
    EXPECT_EQ(echo.Connections(), 0);
}

}  // namespace
}  // namespace ostiva::test
