// The TLS handshake against a server whose first flight (everything it
// sends before the console's first record) breaks at every offset: the
// relay closes there, stalls there, flips that one byte, or turns the rest
// of the flight into garbage. Whatever happens, Login returns within a
// bound and fails at the TLS step with a reason and a message, never
// falling back to plain text. The one way through is a flipped byte TLS 1.3
// ignores (a record header's legacy version, outside what the handshake
// authenticates): such a login must be verified and must work.

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FaultRelay.h"
#include "integration/session/SessionFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "transport/SocketIPv4.h"

namespace ostiva::test {
namespace {

// Short limits: a stall at any offset costs the handshake limit.
constexpr int kConnectMs = 2000;
constexpr int kHandshakeMs = 250;
constexpr int kBoundMs = 10 * (kConnectMs + kHandshakeMs);
constexpr int kWorkers = 8;
constexpr size_t kReportedFailures = 20;
// A server flight is a few hundred bytes to a few kilobytes; anything else
// means the measurement went wrong.
constexpr size_t kMaxFlight = 16384;
// The flight's length varies by a byte or two from one handshake to the
// next (an ECDSA signature's DER length); the shortest of these many
// handshakes bounds the offsets, so every case breaks the handshake itself.
constexpr int kFlightMeasurements = 16;

std::string Helper(int worker) {
    return "tls" + std::to_string(worker);
}

std::string Accounts() {
    std::string text;
    for (int worker = 0; worker < kWorkers; ++worker) text += Helper(worker) + "\tpw\n";
    return text;
}

class TlsHandshakeFaults : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before any thread runs: the console trusts only the test CA.
        directory_ = new TempDir;
        certificates_ = new TestCertificates(directory_->path().string());
        certificates_->TrustOnlyTestCa();
        files_ = new CertificateFiles(certificates_->Good());
    }
    static void TearDownTestSuite() {
        delete files_;
        delete certificates_;
        delete directory_;
    }

    static ServerProcess::Options ServerOptions() {
        ServerProcess::Options options;
        options.accounts = Accounts();
        options.extraArguments = {"--tls-cert", files_->certificate, "--tls-key", files_->key};
        return options;
    }

    // The bytes the server sends in its handshake: a bare TLS connection
    // through a relay that passes everything; the shortest of several.
    size_t MeasureFlight() {
        size_t shortest = 0;
        for (int i = 0; i < kFlightMeasurements; ++i) {
            size_t flight = MeasureFlightOnce();
            if (flight == 0) return 0;
            if (shortest == 0 || flight < shortest) shortest = flight;
        }
        return shortest;
    }

    size_t MeasureFlightOnce() {
        FaultRelay relay(server_.Port(), RelayPlan{});
        SocketIPv4 socket;
        if (!socket.Connect(AddressIPv4(0x7F000001, relay.Port()), kConnectMs)) return 0;
        TlsClientOptions options;
        options.serverName = "127.0.0.1";
        options.handshakeMs = 5000;
        if (!socket.StartTls(options).ok) return 0;
        return relay.ServerBytes();
    }

    void Fail(const RelayPlan& plan, const std::string& what) {
        std::lock_guard<std::mutex> guard(lock_);
        ++failureCount_;
        if (failures_.size() < kReportedFailures) {
            failures_.push_back(std::string(RelayFaultName(plan.fault)) + " at " +
                                std::to_string(plan.offset) + ": " + what);
        }
    }

    void RunCase(const RelayPlan& plan, const std::string& helper) {
        FaultRelay relay(server_.Port(), plan);
        Console console("127.0.0.1", relay.Port(), {}, "tls=1\n");
        SessionClient::Timeouts timeouts;
        timeouts.connectMs = kConnectMs;
        timeouts.replyMs = kHandshakeMs;
        timeouts.keyExchangeMs = kHandshakeMs;
        console.client->SetTimeouts(timeouts);
        auto login =
            std::async(std::launch::async, [&] { return console.Login(FromUtf8(helper), u"pw"); });
        if (login.wait_for(std::chrono::milliseconds(kBoundMs)) != std::future_status::ready) {
            Fail(plan, "Login did not return within the bound");
            console.client->CancelLogin();
        }
        if (login.get()) {
            // Only a byte the handshake does not authenticate can be
            // changed without failing it; the session is then the real one.
            if (plan.fault != RelayFault::Flip) Fail(plan, "login succeeded");
            if (!console.client->SessionTlsFacts()) Fail(plan, "login without TLS");
            console.client->RequestNewCode();
            if (console.events.WaitForCreatedCode() == 0) Fail(plan, "the session does not work");
            console.client.reset();
            // The helper's next case must not find this session still there.
            if (!WaitForSession(server_, helper, false)) Fail(plan, "the session stays listed");
            std::lock_guard<std::mutex> guard(lock_);
            ignoredFlips_.push_back(plan.offset);
            return;
        }
        const LoginFailure& failure = console.client->LastLoginFailure();
        if (failure.reason != LoginFailureReason::Error) {
            Fail(plan, std::string("reason ") + LoginFailureReasonName(failure.reason));
        }
        if (failure.routes.size() != 1 || failure.routes[0].step != FailureStep::Tls) {
            Fail(plan, "not a failure of the TLS step: " +
                           (failure.message ? ToUtf8(failure.message->EnglishText()) : "-"));
        } else if (plan.fault == RelayFault::Stall &&
                   failure.routes[0].cause != FailureCause::TimedOut) {
            Fail(plan, std::string("stall gave ") + FailureCauseId(failure.routes[0].cause));
        }
        if (!failure.message || failure.message->EnglishText().empty()) Fail(plan, "no message");
        if (console.client->IsConnected()) Fail(plan, "failed but connected");
    }

    static TempDir* directory_;
    static TestCertificates* certificates_;
    static CertificateFiles* files_;
    ServerProcess server_{ServerOptions()};
    std::mutex lock_;
    std::vector<std::string> failures_;
    size_t failureCount_ = 0;
    std::vector<size_t> ignoredFlips_;
};

TempDir* TlsHandshakeFaults::directory_ = nullptr;
TestCertificates* TlsHandshakeFaults::certificates_ = nullptr;
CertificateFiles* TlsHandshakeFaults::files_ = nullptr;

TEST_F(TlsHandshakeFaults, EveryOffsetOfTheServersFirstFlightClosedStalledFlippedOrGarbled) {
    ASSERT_TRUE(server_.IsRunning()) << server_.Log();
    size_t flight = MeasureFlight();
    ASSERT_GT(flight, 0u) << "the handshake through the relay failed";
    ASSERT_LT(flight, kMaxFlight);

    std::vector<RelayPlan> plans;
    for (size_t offset = 0; offset < flight; ++offset) {
        for (RelayFault fault :
             {RelayFault::Close, RelayFault::Stall, RelayFault::Flip, RelayFault::Garbage}) {
            RelayPlan plan;
            plan.fault = fault;
            plan.offset = offset;
            plan.garbageEnd = fault == RelayFault::Flip ? offset + 1 : flight;
            plan.seed = uint32_t(offset * 2654435761u + 11);
            plans.push_back(plan);
        }
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
        workers.emplace_back([&, worker] {
            for (size_t index = next++; index < plans.size(); index = next++) {
                RunCase(plans[index], Helper(worker));
            }
        });
    }
    for (auto& worker : workers) worker.join();

    std::string report;
    for (const auto& line : failures_) report += line + "\n";
    EXPECT_EQ(failureCount_, 0u) << report;
    // A handful of header bytes at most, not whole stretches of the flight.
    EXPECT_LE(ignoredFlips_.size(), 8u);
    std::string ignored;
    for (size_t offset : ignoredFlips_) ignored += " " + std::to_string(offset);
    std::cout << "[ info ] " << plans.size() << " broken handshakes over a flight of " << flight
              << " bytes; flips TLS ignores at:" << (ignored.empty() ? " none" : ignored) << "\n";
}

}  // namespace
}  // namespace ostiva::test
