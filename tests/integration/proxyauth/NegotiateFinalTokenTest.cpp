// The proxy's side of Negotiate when a real squid will not misbehave on
// request: a scripted proxy on loopback, reached as "localhost" so that the
// console's ticket (from the test realm's KDC) is for HTTP/localhost, and
// the keytab of scripts/auth-services.sh to accept it (GSSAPI's acceptor
// answers in SPNEGO, as squid's does). A final token made from that ticket
// verifies; a forged one, a token that cannot be answered, one that is no
// SPNEGO answer and a second bare challenge each fail with their reason.

#include <gssapi/gssapi.h>

#include "integration/proxyauth/AuthPeers.h"
#include "proxy/Base64.h"
#include "proxy/ProxyHandshakes.h"
#include "proxy/SpnegoTokens.h"
#include "support/ScriptedProxy.h"

namespace ostiva::test {
namespace {

const std::string kOk = "HTTP/1.0 200 Connection established\r\n";
const std::string kChallenge =
    "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\n"
    "Content-Length: 0\r\n\r\n";

// The acceptor's answer (the AP-REP) to the client's Negotiate header, made
// with the proxy's keytab; empty when it cannot accept.
std::string AcceptorToken(const std::string& authorization) {
    const std::string prefix = "Negotiate ";
    if (authorization.rfind(prefix, 0) != 0) return {};
    std::vector<uint8_t> token = Base64Decode(authorization.substr(prefix.size()));
    gss_buffer_desc in = {token.size(), token.data()};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    OM_uint32 minor = 0;
    OM_uint32 major = gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &in,
                                             GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &out,
                                             nullptr, nullptr, nullptr);
    std::string answer;
    if (!GSS_ERROR(major)) {
        answer = Base64Encode(
            std::span<const uint8_t>(static_cast<const uint8_t*>(out.value), out.length));
    }
    gss_release_buffer(&minor, &out);
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    return answer;
}

class NegotiateFinalToken : public AuthPeers {
  protected:
    void SetUp() override {
        AuthPeers::SetUp();
        if (!Running("KDC_PORT")) OSTIVA_GTEST_MISSING_PEER(TestServices::NotRunning("KDC_PORT"));
        keytab_ = std::make_unique<ScopedEnvironment>(
            "KRB5_KTNAME", services.Value("AUTH_SERVICES_DIR") + "/http.keytab");
        ASSERT_TRUE(Kinit(services.Value("KERBEROS_PASSWORD")));
    }

    // Runs the handshake against a proxy that challenges on the first
    // connection and answers the token on the second with `second`, given
    // the client's Proxy-Authorization value.
    bool Run(std::function<std::string(const std::string&)> second, FailureReason* failure,
             std::string* trace) {
        ScriptedProxy proxy([&](SocketIPv4& c, int index) {
            std::string request = ReadHttpRequest(c);
            if (index == 0) return SendText(c, kChallenge);
            SendText(c, second(HeaderValue(request, "Proxy-Authorization")));
        });
        auto socket = std::make_unique<SocketIPv4>();
        socket->proxyMode = 1;
        socket->proxyHost.SetString(u"localhost");
        socket->proxyPort = proxy.Port();
        socket->proxyTimeoutMs = 5000;
        bool open = ConnectHttpProxy(*socket, target, 4000, failure);
        *trace = Trace(*socket);
        proxy.Stop();
        return open;
    }

    std::unique_ptr<ScopedEnvironment> keytab_;
};

TEST_F(NegotiateFinalToken, TheProxysMutualAuthenticationTokenIsVerified) {
    FailureReason failure;
    std::string trace;
    // The real AP-REP from the keytab: the tunnel opens.
    ASSERT_TRUE(Run(
        [](const std::string& authorization) {
            std::string answer = AcceptorToken(authorization);
            EXPECT_FALSE(answer.empty()) << "the keytab accepts the console's ticket";
            return kOk + "Proxy-Authenticate: Negotiate " + answer + "\r\n\r\n";
        },
        &failure, &trace))
        << trace;
    EXPECT_NE(trace.find("final token verified"), std::string::npos) << trace;

    struct Case {
        const char* name;
        std::string reply;
        FailureCause cause;
    };
    // Bytes that are no AP-REP, in SPNEGO's answer as a proxy would send them.
    const std::string forged = Base64Encode(WrapSpnegoResponse(std::vector<uint8_t>{
        'o', 'g', 'r', 'e', 's', ' ', 'a', 'n', 'd', ' ', 't', 'r', 'o', 'l', 'l', 's'}));
    const Case cases[] = {
        {"forged final token", kOk + "Proxy-Authenticate: Negotiate " + forged + "\r\n\r\n",
         FailureCause::NegotiateFailed},
        {"a token that cannot be answered",
         "HTTP/1.0 407 x\r\nProxy-Authenticate: Negotiate " + forged +
             "\r\nContent-Length: 0\r\n\r\n",
         FailureCause::NegotiateFailed},
        {"the ticket refused", kChallenge, FailureCause::CredentialsRefused},
        {"a final token that is no SPNEGO answer",
         kOk + "Proxy-Authenticate: Negotiate b2dyZXMgYW5kIHRyb2xscw==\r\n\r\n",
         FailureCause::ReplyMalformed},
        {"a token that is not Base64", kOk + "Proxy-Authenticate: Negotiate a$b\r\n\r\n",
         FailureCause::ReplyMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailureReason refused;
        EXPECT_FALSE(Run([&](const std::string&) { return c.reply; }, &refused, &trace));
        EXPECT_EQ(refused.cause, c.cause) << FailureCauseId(refused.cause) << "\n" << trace;
        EXPECT_EQ(refused.step, FailureStep::Authenticate);
    }
}

}  // namespace
}  // namespace ostiva::test
