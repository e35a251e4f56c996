// Negotiate while the KDC takes the request and never answers (a listener
// of the test that never answers: the kernel completes the connection and
// nobody reads from it). GSSAPI cannot be made to stop waiting, so the
// handshake stops waiting for it: at its time limit, or at once when the
// socket is shut down (a cancelled login, a route that lost the race), and
// the scheme fails with the KDC's reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "proxy/ProxyHandshakes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedProxy.h"
#include "support/TempDir.h"
#include "transport/ListenerIPv4.h"
#include "transport/SocketIPv4.h"

namespace ostiva::test {
namespace {

class NegotiateKdcWait : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir.File("krb5.conf"))
            << "[libdefaults]\n  default_realm = SILENT.TEST\n  udp_preference_limit = 1\n"
               "  dns_lookup_kdc = false\n  dns_lookup_realm = false\n"
               "  dns_canonicalize_hostname = false\n  rdns = false\n"
               "[realms]\n  SILENT.TEST = {\n    kdc = 127.0.0.1:"
            << silentKdc.Port() << "\n  }\n";
    }

    // A socket for the proxy with a user and password, so that a ticket is
    // asked of the KDC.
    std::unique_ptr<SocketIPv4> Client(int timeoutMs) const {
        auto socket = std::make_unique<SocketIPv4>();
        socket->proxyMode = 1;
        socket->proxyHost.SetString(u"127.0.0.1");
        socket->proxyPort = proxy.Port();
        socket->proxyIdAnsi.SetString("user");
        socket->proxyPasswordAnsi.SetString("password");
        socket->proxyTimeoutMs = timeoutMs;
        return socket;
    }

    TempDir dir;
    ListenerIPv4 silentKdc;
    ScopedEnvironment config{"KRB5_CONFIG", dir.File("krb5.conf")};
    ScopedEnvironment cache{"KRB5CCNAME", "FILE:" + dir.File("no-cache")};
    ScriptedProxy proxy{[](SocketIPv4& c, int) {
        ReadHttpRequest(c);
        SendText(c,
                 "HTTP/1.0 407 Proxy Authentication Required\r\n"
                 "Proxy-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n");
        WaitForClose(c);
    }};
};

TEST_F(NegotiateKdcWait, TheWaitEndsAtTheTimeLimit) {
    auto socket = Client(300);
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(*socket, u"session.example", 4000, &failure));
    EXPECT_EQ(failure.step, FailureStep::Authenticate);
    EXPECT_EQ(failure.cause, FailureCause::KerberosUnreachable) << socket->proxyFailure;
    EXPECT_NE(socket->proxyFailure.find("no KDC answered in time"), std::string::npos)
        << socket->proxyFailure;
}

TEST_F(NegotiateKdcWait, AShutDownEndsTheWaitAtOnce) {
    auto socket = Client(kScriptWaitMs);
    // The shutdown comes once GSSAPI has reached the KDC, which then stays
    // silent on the connection taken here.
    int kdcConnection = -1;
    std::thread cancel([&] {
        kdcConnection = silentKdc.Accept(kScriptWaitMs);
        socket->Shutdown();
    });
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(*socket, u"session.example", 4000, &failure));
    cancel.join();
    EXPECT_GE(kdcConnection, 0) << "GSSAPI never asked the KDC";
    if (kdcConnection >= 0) ::close(kdcConnection);
    // Not the time limit's words: the wait ended because of the shutdown.
    EXPECT_NE(socket->proxyFailure.find("cancelled"), std::string::npos) << socket->proxyFailure;
}

}  // namespace
}  // namespace ostiva::test
