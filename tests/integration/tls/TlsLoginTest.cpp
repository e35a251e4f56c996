// Logins over TLS to the bundled server serving it itself: a whole session
// inside TLS, verified by address, by name and by pin; every bad
// certificate refused with its own reason before a byte of the login is
// sent; a plain server for a TLS console and a TLS server for a plain
// console both failing within the limits; a server that offers only an old
// TLS version refused as such.

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "TlsFixture.h"
#include "support/TestServices.h"
#include "transport/ListenerIPv4.h"
#include "transport/TlsChannel.h"

namespace ostiva::test {
namespace {

using Clock = std::chrono::steady_clock;

// Short limits for the cases that fail: a peer that says nothing costs this
// long, and every failure must come well within it times a margin.
constexpr int kReplyMs = 2000;
constexpr auto kFailureBound = std::chrono::milliseconds(4 * kReplyMs);

void ShortTimeouts(Console& console) {
    SessionClient::Timeouts timeouts;
    timeouts.connectMs = 2000;
    timeouts.replyMs = kReplyMs;
    timeouts.keyExchangeMs = kReplyMs;
    console.client->SetTimeouts(timeouts);
}

// The helper's login never reached the server: nothing of it recorded.
void ExpectNoLoginReached(const ServerProcess& server) {
    EXPECT_TRUE(ListOf(server.Control("records alice")).empty());
    auto sessions = ListOf(server.Control("sessions"));
    EXPECT_EQ(std::find(sessions.begin(), sessions.end(), "alice"), sessions.end());
}

TEST(TlsLogin, WholeSessionRunsInsideVerifiedTls) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console(server, {}, TlsLines());
    ASSERT_TRUE(console.Login(u"alice", u"secret-a")) << FailureText(console);
    EXPECT_EQ(console.client->companyName(), u"Acme Support");

    // The facts a connection test shows.
    auto facts = console.client->SessionTlsFacts();
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->protocol == "TLSv1.3" || facts->protocol == "TLSv1.2") << facts->protocol;
    EXPECT_FALSE(facts->cipher.empty());
    EXPECT_NE(facts->subject.find("CN=localhost"), std::string::npos) << facts->subject;
    EXPECT_NE(facts->issuer.find("CN=Ostiva Test CA"), std::string::npos) << facts->issuer;
    EXPECT_EQ(facts->notAfter.size(), std::string("2026-01-01 00:00:00 UTC").size())
        << facts->notAfter;

    ExerciseSession(server, console, "alice");
}

TEST(TlsLogin, AHostNameIsVerifiedAndSentAsServerName) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console("localhost", server.Port(), {}, TlsLines());
    ASSERT_TRUE(console.Login(u"alice", u"secret-a")) << FailureText(console);
    console.client->RequestNewCode();
    EXPECT_NE(console.events.WaitForCreatedCode(), 0);
}

TEST(TlsLogin, WithoutTheSettingTheConsoleStaysPlainText) {
    // tls=0 (or no key) against a plain server: today's dialogue, no TLS.
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console(server, {}, "tls=0\n");
    ASSERT_TRUE(console.Login(u"alice", u"secret-a")) << FailureText(console);
    EXPECT_FALSE(console.client->SessionTlsFacts());
}

struct BadCertificateCase {
    const char* name;
    CertificateFiles (*make)(TestCertificates&);
    const char* host;
    FailureCause cause;
};

void PrintTo(const BadCertificateCase& c, std::ostream* out) {
    *out << c.name;
}

class TlsBadCertificate : public ::testing::TestWithParam<BadCertificateCase> {};

TEST_P(TlsBadCertificate, IsRefusedWithItsOwnReasonBeforeTheLogin) {
    const BadCertificateCase& c = GetParam();
    ServerProcess server(TlsServerOptions(c.make(RunCertificates())));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console(c.host, server.Port(), {}, TlsLines());
    ShortTimeouts(console);
    auto start = Clock::now();
    EXPECT_FALSE(console.Login(u"alice", u"secret-a"));
    EXPECT_LT(Clock::now() - start, kFailureBound);
    const LoginFailure& failure = console.client->LastLoginFailure();
    EXPECT_EQ(failure.reason, LoginFailureReason::Error);
    ASSERT_EQ(failure.routes.size(), 1u) << FailureText(console);
    EXPECT_EQ(failure.routes[0].route, RouteKind::Direct);
    EXPECT_EQ(failure.routes[0].step, FailureStep::Tls);
    EXPECT_EQ(failure.routes[0].cause, c.cause) << FailureText(console);
    EXPECT_EQ(failure.routes[0].host, c.host);
    ASSERT_TRUE(failure.message);
    EXPECT_EQ(failure.message->id, StringId::ConnectionFailed);
    EXPECT_FALSE(console.client->IsConnected());
    ExpectNoLoginReached(server);
}

const BadCertificateCase kBadCertificates[] = {
    {"Expired", [](TestCertificates& p) { return p.Expired(); }, "127.0.0.1",
     FailureCause::TlsCertificateExpired},
    {"NotYetValid", [](TestCertificates& p) { return p.NotYetValid(); }, "127.0.0.1",
     FailureCause::TlsCertificateNotYetValid},
    {"OtherAddress", [](TestCertificates& p) { return p.OtherName(); }, "127.0.0.1",
     FailureCause::TlsNameMismatch},
    {"OtherName", [](TestCertificates& p) { return p.OtherName(); }, "localhost",
     FailureCause::TlsNameMismatch},
    {"SelfSigned", [](TestCertificates& p) { return p.SelfSigned(); }, "127.0.0.1",
     FailureCause::TlsUnknownIssuer},
};

INSTANTIATE_TEST_SUITE_P(Certificates, TlsBadCertificate, ::testing::ValuesIn(kBadCertificates),
                         [](const ::testing::TestParamInfo<BadCertificateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TlsPin, TheRightKeyPassesWhateverTheChainAndAnyOtherFails) {
    TestCertificates& certificates = RunCertificates();
    CertificateFiles selfSigned = certificates.SelfSigned();
    auto pin = PinOfCertificatePem(ReadTextFile(selfSigned.certificate));
    auto otherPin = PinOfCertificatePem(ReadTextFile(certificates.Good().certificate));
    ASSERT_TRUE(pin && otherPin);
    ASSERT_TRUE(IsWellFormedPin(*pin)) << *pin;
    ServerProcess server(TlsServerOptions(selfSigned));
    ASSERT_TRUE(server.IsRunning()) << server.Log();

    {
        // A self-signed certificate no store trusts, for another name even:
        // the pin decides.
        Console console("localhost", server.Port(), {}, TlsLines(*pin));
        ASSERT_TRUE(console.Login(u"alice", u"secret-a")) << FailureText(console);
        console.client->RequestNewCode();
        EXPECT_NE(console.events.WaitForCreatedCode(), 0);
    }
    ASSERT_TRUE(WaitForSession(server, "alice", false));

    // Another key's pin, and a pin that is no pin at all.
    for (const std::string& wrong :
         {*otherPin, std::string("sha256//not-base64"), std::string("md5//") + pin->substr(8)}) {
        Console console(server, {}, TlsLines(wrong));
        ShortTimeouts(console);
        EXPECT_FALSE(console.Login(u"carol", u"secret-c")) << wrong;
        const LoginFailure& failure = console.client->LastLoginFailure();
        ASSERT_EQ(failure.routes.size(), 1u) << FailureText(console);
        EXPECT_EQ(failure.routes[0].step, FailureStep::Tls);
        EXPECT_EQ(failure.routes[0].cause, FailureCause::TlsPinMismatch) << wrong;
        EXPECT_TRUE(ListOf(server.Control("records carol")).empty());
    }
}

TEST(TlsPin, IsWhatTheOpensslCommandsOfTheReadmePrint) {
    // curl's --pinnedpubkey form: Base64 of the SHA-256 of the DER public
    // key, checked against the openssl program as the README tells.
    CertificateFiles files = RunCertificates().SelfSigned();
    std::string command = "openssl x509 -in '" + files.certificate +
                          "' -pubkey -noout | openssl pkey -pubin -outform der | "
                          "openssl dgst -sha256 -binary | base64";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char output[128] = {};
    size_t got = std::fread(output, 1, sizeof output - 1, pipe);
    int status = ::pclose(pipe);
    if (status != 0 || got == 0) OSTIVA_GTEST_MISSING_PEER("the openssl program did not run");
    std::string expected = "sha256//" + std::string(output, got);
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(PinOfCertificatePem(ReadTextFile(files.certificate)).value_or(""), expected);
}

TEST(TlsMismatch, APlainServerFailsATlsConsoleAtTheTlsStep) {
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console(server, {}, TlsLines());
    ShortTimeouts(console);
    auto start = Clock::now();
    EXPECT_FALSE(console.Login(u"alice", u"secret-a"));
    EXPECT_LT(Clock::now() - start, kFailureBound);
    const LoginFailure& failure = console.client->LastLoginFailure();
    ASSERT_EQ(failure.routes.size(), 1u) << FailureText(console);
    EXPECT_EQ(failure.routes[0].step, FailureStep::Tls);
    // The plain server reads the TLS greeting as a key it cannot use and
    // hangs up, or answers nothing a TLS client can read.
    EXPECT_TRUE(failure.routes[0].cause == FailureCause::ConnectionClosed ||
                failure.routes[0].cause == FailureCause::TlsHandshakeFailed ||
                failure.routes[0].cause == FailureCause::TimedOut)
        << FailureText(console);
    ExpectNoLoginReached(server);
}

TEST(TlsMismatch, ATlsServerFailsAPlainConsoleAndNeverReadsItsLogin) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Console console(server);
    ShortTimeouts(console);
    auto start = Clock::now();
    EXPECT_FALSE(console.Login(u"alice", u"secret-a"));
    EXPECT_LT(Clock::now() - start, kFailureBound);
    EXPECT_EQ(console.client->LastLoginFailure().reason, LoginFailureReason::Error);
    EXPECT_FALSE(console.client->IsConnected());
    ExpectNoLoginReached(server);
    EXPECT_NE(server.Log().find("TLS handshake failed"), std::string::npos) << server.Log();
}

// A TLS server that offers nothing newer than TLS 1.1, for one connection.
class OldTlsPeer {
  public:
    OldTlsPeer(const CertificateFiles& files) {
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_security_level(context_, 0);
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context_, TLS1_1_VERSION);
        SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_use_certificate_file(context_, files.certificate.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context_, files.key.c_str(), SSL_FILETYPE_PEM);
        thread_ = std::thread([this] {
            int fd = listener_.Accept(5000);
            if (fd < 0) return;
            SSL* ssl = SSL_new(context_);
            SSL_set_fd(ssl, fd);
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL_accept(ssl);  // fails: the console asks for 1.2 or newer
            SSL_free(ssl);
            ::close(fd);
        });
    }
    ~OldTlsPeer() {
        listener_.Shutdown();
        thread_.join();
        SSL_CTX_free(context_);
    }
    uint16_t Port() const { return listener_.Port(); }

  private:
    ListenerIPv4 listener_;
    SSL_CTX* context_ = nullptr;
    std::thread thread_;
};

TEST(TlsMismatch, AServerOfferingOnlyTls11IsRefusedAsTooOld) {
    OldTlsPeer peer(RunCertificates().Good());
    Console console("127.0.0.1", peer.Port(), {}, TlsLines());
    ShortTimeouts(console);
    EXPECT_FALSE(console.Login(u"alice", u"secret-a"));
    const LoginFailure& failure = console.client->LastLoginFailure();
    ASSERT_EQ(failure.routes.size(), 1u) << FailureText(console);
    EXPECT_EQ(failure.routes[0].step, FailureStep::Tls);
    EXPECT_EQ(failure.routes[0].cause, FailureCause::TlsProtocolTooOld) << FailureText(console);
}

}  // namespace
}  // namespace ostiva::test
