// Negotiate (Kerberos) through the real squid of scripts/auth-services.sh,
// whose negotiate_kerberos_auth holds the keytab of HTTP/localhost, with
// tickets from the test realm's KDC: from a private cache filled by kinit,
// or got from the proxy user and password. Each way a ticket cannot be had
// fails with its own reason, and the route chain moves on; a proxy that also
// offers Basic is answered with Basic instead, on a fresh connection.

#include <unistd.h>

#include <thread>

#include "integration/proxyauth/AuthPeers.h"
#include "proxy/ProxyHandshakes.h"
#include "session/Route.h"
#include "session/RouteChain.h"

namespace ostiva::test {
namespace {

class Negotiate : public AuthPeers {
  protected:
    std::string User() const { return services.Value("KERBEROS_USER"); }
    std::string Password() const { return services.Value("KERBEROS_PASSWORD"); }
    std::string ProxyHost() const { return services.Value("KERBEROS_PROXY_HOST"); }
};

TEST_F(Negotiate, ATicketFromTheCacheOpensTheTunnel) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_PORT");
    ASSERT_TRUE(Kinit(Password()));
    auto socket = Through("SQUID_NEGOTIATE_PORT", ProxyHost());
    ASSERT_TRUE(ConnectHttpProxy(*socket, target, echo.Port())) << Trace(*socket);
    EXPECT_EQ(RoundTrip(*socket, "kerberos"), "kerberos");
    std::string trace = Trace(*socket);
    EXPECT_NE(trace.find("Negotiate (ticket from the ticket cache)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("-> Negotiate token sent"), std::string::npos) << trace;
}

TEST_F(Negotiate, WithoutACacheTheProxyUserAndPasswordGetTheTicket) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_PORT");
    // The user ID as the settings may hold it: plain (the default realm),
    // user@REALM, and DOMAIN\user with the domain in lower case.
    const std::string realm = services.Value("KRB5_REALM");
    std::string lowerRealm = realm;
    for (char& c : lowerRealm) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& id : {User(), User() + "@" + realm, lowerRealm + "\\" + User()}) {
        auto socket = Through("SQUID_NEGOTIATE_PORT", ProxyHost(), id, Password());
        ASSERT_TRUE(ConnectHttpProxy(*socket, target, echo.Port())) << id << "\n" << Trace(*socket);
        EXPECT_EQ(RoundTrip(*socket, id), id);
        std::string trace = Trace(*socket);
        EXPECT_NE(trace.find("ticket from the proxy user and password"), std::string::npos)
            << trace;
        EXPECT_EQ(trace.find(Password()), std::string::npos) << "no password in the trace";
    }
    // The ticket stayed in memory: the user's cache was never written.
    EXPECT_NE(::access(dir.File("ccache").c_str(), F_OK), 0);
}

struct ReasonCase {
    const char* name;
    FailureCause cause;
};

// Each way a ticket cannot be had, through the whole proxy route chain: the
// HTTP route fails with its own reason (never the password) and the SOCKS
// routes are tried after it.
TEST_F(Negotiate, EachMissingTicketFailsWithItsOwnReasonAndTheNextRouteIsTried) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_PORT");
    RouteTarget where;
    where.host = target;
    where.port = echo.Port();
    where.address = AddressIPv4(0x7F000001, echo.Port());
    where.timeoutMs = 1000;
    RouteChain chain(MakeProxyRoutes());

    auto attempt = [&](const char* name, const std::string& host, const std::string& id,
                       const std::string& password, FailureCause expected) {
        SCOPED_TRACE(name);
        auto socket = Through("SQUID_NEGOTIATE_PORT", host, id, password);
        socket->proxyTimeoutMs = 1000;
        std::vector<FailureReason> failures;
        ASSERT_FALSE(chain.Connect(*socket, where, &failures));
        ASSERT_GE(failures.size(), 2u) << Trace(*socket);
        EXPECT_EQ(failures[0].route, RouteKind::HttpConnect);
        EXPECT_EQ(failures[0].step, FailureStep::Authenticate);
        EXPECT_EQ(failures[0].cause, expected) << FailureCauseId(failures[0].cause) << "\n"
                                               << Trace(*socket);
        EXPECT_EQ(failures[0].status, 407);
        EXPECT_EQ(failures[0].detail, "Negotiate");
        EXPECT_EQ(failures[1].route, RouteKind::Socks4) << "the next route is tried";
        if (!password.empty()) {
            EXPECT_EQ(Trace(*socket).find(password), std::string::npos);
        }
    };

    attempt("no cache, no password", ProxyHost(), "", "", FailureCause::KerberosNoTicket);
    attempt("wrong password", ProxyHost(), User(), "not-" + Password(),
            FailureCause::KerberosPasswordRefused);
    attempt("unknown user", ProxyHost(), "nobody-here", Password(),
            FailureCause::KerberosPasswordRefused);
    ASSERT_TRUE(Kinit(Password()));
    // The same squid by its address: the KDC has no HTTP/127.0.0.1.
    attempt("proxy principal missing", "127.0.0.1", "", "", FailureCause::KerberosPrincipalUnknown);
    // A ticket that has run out (kinit's shortest life, then a wait).
    ASSERT_TRUE(Kinit(Password(), "2s"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    attempt("expired ticket", ProxyHost(), "", "", FailureCause::KerberosTicketExpired);
    EXPECT_EQ(echo.Connections(), 0);
}

TEST_F(Negotiate, IsChosenOverBasicWhenATicketCanBeHadAndFallsBackToBasicWhenNot) {
    REQUIRE_AUTH_PEER("SQUID_NEGOTIATE_BASIC_PORT");
    // This squid offers Basic first and Negotiate second.
    ASSERT_TRUE(Kinit(Password()));
    {
        auto socket = Through("SQUID_NEGOTIATE_BASIC_PORT", ProxyHost());
        ASSERT_TRUE(ConnectHttpProxy(*socket, target, echo.Port())) << Trace(*socket);
        EXPECT_EQ(RoundTrip(*socket, "negotiate first"), "negotiate first");
        EXPECT_NE(Trace(*socket).find("-> Negotiate token sent"), std::string::npos)
            << Trace(*socket);
    }
    {
        // By address there is no service ticket: Basic answers on a fresh
        // connection, and the trace says why.
        auto socket = Through("SQUID_NEGOTIATE_BASIC_PORT", "127.0.0.1", User(), Password());
        ASSERT_TRUE(ConnectHttpProxy(*socket, target, echo.Port())) << Trace(*socket);
        EXPECT_EQ(RoundTrip(*socket, "basic after"), "basic after");
        std::string trace = Trace(*socket);
        EXPECT_NE(trace.find("Negotiate cannot be used (proxy principal unknown"),
                  std::string::npos)
            << trace;
        EXPECT_NE(trace.find("-> reconnected"), std::string::npos) << trace;
        EXPECT_NE(trace.find("-> credentials sent (Basic)"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("-> Negotiate token sent"), std::string::npos) << trace;
    }
}

}  // namespace
}  // namespace ostiva::test
