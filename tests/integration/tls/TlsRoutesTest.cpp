// TLS carried through every way to the server: the tunnels of squid (Basic,
// NTLM) and of the SOCKS peers (dante, microsocks) carry the TLS from the
// console in the proxies' network namespace to the bundled server; and a
// real stunnel, run with the example configuration of packaging/stunnel,
// serves TLS in front of the plain bundled server as a deployment would.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TlsFixture.h"
#include "support/ChildProcess.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

// stunnel's port: from this program's own range.
constexpr uint16_t kStunnelPort = 39201;
constexpr int kStunnelStartMs = 10000;

struct ProxyCase {
    const char* name;
    const char* key;
    const char* user;  // key of the user name in test-services.conf
};

void PrintTo(const ProxyCase& c, std::ostream* out) {
    *out << c.name;
}

class TlsThroughProxy : public ::testing::TestWithParam<ProxyCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        std::string why;
        bool entered = false;
        std::thread probe([&] { entered = services.EnterClientNamespace(&why); });
        probe.join();
        if (!entered) OSTIVA_GTEST_MISSING_PEER(why);
        if (!TestServices::Listening(services.Port(GetParam().key))) {
            OSTIVA_GTEST_MISSING_PEER(TestServices::NotRunning(GetParam().key));
        }
    }

    std::string ProxySection() const {
        return "[proxy]\nuse=1\naddr=" + services.Value("NETNS_HOST_ADDR") +
               "\nport=" + services.Value(GetParam().key) +
               "\nid=" + services.Value(GetParam().user) +
               "\npw=" + services.Value("PROXY_PASSWORD") + "\n";
    }

    // Logs in from inside the namespace, where only the proxies are reached.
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

    const TestServices& services = TestServices::Get();
    ServerProcess server{TlsServerOptions(RunCertificates().Good())};
};

TEST_P(TlsThroughProxy, TheTunnelCarriesTheWholeTlsSession) {
    Console console(server, {}, TlsLines() + ProxySection());
    ASSERT_TRUE(LoginInNamespace(console)) << FailureText(console);
    ASSERT_TRUE(console.client->SessionTlsFacts());
    ExerciseSession(server, console, "alice");
}

TEST_P(TlsThroughProxy, AWrongPinBehindTheTunnelIsStillRefused) {
    // Verification happens end to end, whatever the proxy is: a console
    // that expects another key fails at the TLS step of the route that
    // connected.
    Console console(server, {}, TlsLines("sha256//" + std::string(43, 'A') + "=") + ProxySection());
    EXPECT_FALSE(LoginInNamespace(console));
    const auto& routes = console.client->LastLoginFailure().routes;
    ASSERT_FALSE(routes.empty()) << FailureText(console);
    EXPECT_EQ(routes.back().step, FailureStep::Tls);
    EXPECT_EQ(routes.back().cause, FailureCause::TlsPinMismatch);
    EXPECT_NE(routes.back().route, RouteKind::Direct);
}

const ProxyCase kProxies[] = {
    {"SquidBasic", "SQUID_BASIC_PORT", "PROXY_USER"},
    {"SquidNtlm", "SQUID_NTLM_PORT", "NTLM_USER"},
    {"DanteSocks", "DANTE_PORT", "PROXY_USER"},
    {"MicrosocksSocks5", "MICROSOCKS_PORT", "PROXY_USER"},
};

INSTANTIATE_TEST_SUITE_P(Peers, TlsThroughProxy, ::testing::ValuesIn(kProxies),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) {
                             return std::string(info.param.name);
                         });

// The example configuration with this run's ports and files.
std::string StunnelConfiguration(uint16_t serverPort, const CertificateFiles& files) {
    std::string text =
        ReadTextFile(std::string(OSTIVA_SOURCE_DIR) + "/packaging/stunnel/ostiva-session-tls.conf");
    // Line by line (no std::regex: GCC 12 warns inside it under ASan).
    auto set = [&](const std::string& key, const std::string& value) {
        std::string prefix = key + " = ";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (text.compare(start, prefix.size(), prefix) == 0) {
                text.replace(start, end - start, prefix + value);
                end = start + prefix.size() + value.size();
            }
            start = end + 1;
        }
    };
    set("accept", "127.0.0.1:" + std::to_string(kStunnelPort));
    set("connect", "127.0.0.1:" + std::to_string(serverPort));
    set("cert", files.certificate);
    set("key", files.key);
    return text;
}

std::string StunnelProgram() {
    for (const char* path : {"/usr/bin/stunnel4", "/usr/bin/stunnel"}) {
        struct stat info;
        if (::stat(path, &info) == 0) return path;
    }
    return {};
}

TEST(TlsStunnel, AConsoleLogsInThroughStunnelInFrontOfThePlainServer) {
    std::string program = StunnelProgram();
    if (program.empty()) OSTIVA_GTEST_MISSING_PEER("stunnel4 is not installed");
    if (TestServices::Listening(kStunnelPort)) {
        FAIL() << "port " << kStunnelPort << " is taken; stunnel cannot be started";
    }
    ServerProcess server;  // plain, as it always ran
    ASSERT_TRUE(server.IsRunning()) << server.Log();

    TempDir directory;
    std::string configuration = directory.File("stunnel.conf");
    std::string configurationText = StunnelConfiguration(server.Port(), RunCertificates().Good());
    ASSERT_NE(configurationText.find("accept = 127.0.0.1:"), std::string::npos);
    TempDir::Write(configuration, configurationText);
    ChildProcess::Options options;
    options.arguments = {program, configuration};
    options.outputFile = directory.File("stunnel.out");
    options.errorFile = directory.File("stunnel.err");
    ChildProcess stunnel(options);
    ASSERT_TRUE(stunnel.Started());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStunnelStartMs);
    while (!TestServices::Listening(kStunnelPort) &&
           stunnel.Wait(0) == ChildProcess::kStillRunning &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(TestServices::Listening(kStunnelPort))
        << "stunnel did not start: " << TempDir::Read(directory.File("stunnel.err"));

    {
        Console console("127.0.0.1", kStunnelPort, {}, TlsLines());
        ASSERT_TRUE(console.Login(u"alice", u"secret-a"))
            << FailureText(console) << "\n"
            << TempDir::Read(directory.File("stunnel.err"));
        auto facts = console.client->SessionTlsFacts();
        ASSERT_TRUE(facts);
        EXPECT_NE(facts->issuer.find("Ostiva Test CA"), std::string::npos);
        ExerciseSession(server, console, "alice");
    }
    // A plain console at the TLS port fails, and the server never hears of it.
    {
        Console plain("127.0.0.1", kStunnelPort);
        SessionClient::Timeouts timeouts;
        timeouts.connectMs = 2000;
        timeouts.replyMs = 2000;
        timeouts.keyExchangeMs = 2000;
        plain.client->SetTimeouts(timeouts);
        EXPECT_FALSE(plain.Login(u"carol", u"secret-c"));
        EXPECT_TRUE(ListOf(server.Control("records carol")).empty());
    }
    EXPECT_NE(stunnel.Stop(2000), ChildProcess::kStillRunning);
}

}  // namespace
}  // namespace ostiva::test
