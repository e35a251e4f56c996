// The command-line console over TLS: a login and a code through the real
// ostiva-cli, and a refused certificate reported as fields a script can
// read (the route, step "tls" and its cause), trusting only the test CA
// (the environment the console inherits); and `--check-connection`, whose
// "tls" step tells what the handshake settled or why it failed.

#include "TlsFixture.h"
#include "integration/cli/CliProcess.h"

namespace ostiva::test {
namespace {

using nlohmann::json;

std::string Settings(uint16_t port) {
    return "[server]\nsvr_addr=127.0.0.1\nsvr_port=" + std::to_string(port) + "\ntls=1\n";
}

// Reads the CLI's next event. When none comes, it records a failure with the CLI's error text and
// returns an empty object, so the caller's field checks fail instead of dereferencing nothing.
json NextOf(CliProcess& cli, const std::string& event) {
    auto next = cli.NextEvent();
    if (!next) {
        ADD_FAILURE() << "no " << event << " event: " << cli.Errors();
        return json::object();
    }
    // A wrong event type is only an expectation: the event is still returned, so the caller's own
    // checks also run and report.
    EXPECT_EQ((*next)["event"], event) << next->dump();
    return *next;
}

TEST(TlsCli, SignsInAndWorksOverTls) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    // The options are the arguments, the password and the settings text.
    CliProcess cli(CliProcess::Options{{"--id", "alice"}, "secret-a", Settings(server.Port())});
    json login = NextOf(cli, "login");
    ASSERT_EQ(login["ok"], true) << login.dump();
    cli.Send(R"({"cmd":"create"})");
    json created = NextOf(cli, "code_created");
    EXPECT_TRUE(created["code"].is_number());
    cli.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(cli.WaitForExit(), 0);
}

TEST(TlsCli, ARefusedCertificateIsReportedAsTheTlsStepWithItsCause) {
    ServerProcess server(TlsServerOptions(RunCertificates().Expired()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    CliProcess cli(CliProcess::Options{{"--id", "alice"}, "secret-a", Settings(server.Port())});
    json login = NextOf(cli, "login");
    EXPECT_EQ(login["ok"], false);
    json expected = json::array({{{"route", "direct"},
                                  {"step", "tls"},
                                  {"cause", "certificate_expired"},
                                  {"host", "127.0.0.1"},
                                  {"port", server.Port()}}});
    // The refusal is reported as one route entry with its step, cause, host and port, which is the
    // shape a script reads.
    EXPECT_EQ(login["routes"], expected) << login.dump();
    EXPECT_EQ(cli.WaitForExit(), 1);
    // No records reach the server for alice, since the refused handshake never led to a login.
    EXPECT_TRUE(ListOf(server.Control("records alice")).empty());
}

// Every event of `ostiva-cli --check-connection` up to its check_result,
// and its exit status.
struct CheckRun {
    // Every check_step event in arrival order; StepOf hands out pointers into this vector.
    std::vector<json> steps;
    // Stays null when the stream ended before any non-step event.
    json result;
    // Stays -1 until WaitForExit has returned the exit status.
    int status = -1;
};

// Collects check_step events until the first event of any other kind, which becomes the result. It
// then waits for the process to exit, so the status is known even after a result was found.
CheckRun RunCheck(uint16_t port) {
    CliProcess cli(CliProcess::Options{{"--check-connection"}, std::nullopt, Settings(port)});
    CheckRun run;
    while (auto event = cli.NextEvent()) {
        if ((*event)["event"] == "check_step") {
            run.steps.push_back(*event);
        } else {
            run.result = *event;
            break;
        }
    }
    run.status = cli.WaitForExit();
    if (run.result.is_null()) ADD_FAILURE() << "no check_result: " << cli.Errors();
    return run;
}

// Returns a pointer to the first step event with that name, or nullptr when there is none. The
// pointer is valid only while run.steps is unchanged.
const json* StepOf(const CheckRun& run, const std::string& step) {
    for (const json& event : run.steps) {
        if (event["step"] == step) return &event;
    }
    return nullptr;
}

TEST(TlsCli, CheckConnectionShowsTheTlsStepBeforeTheKeyExchange) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    CheckRun run = RunCheck(server.Port());
    EXPECT_EQ(run.result["ok"], true) << run.result.dump();
    EXPECT_EQ(run.status, 0);
    const json* tls = StepOf(run, "tls");
    ASSERT_NE(tls, nullptr) << run.result.dump();
    EXPECT_EQ((*tls)["route"], "direct");
    EXPECT_EQ((*tls)["ok"], true);
    EXPECT_TRUE((*tls)["ms"].is_number());
    std::string detail = (*tls).value("detail", "");
    // The detail begins with the negotiated protocol version and then names the certificate's
    // subject, issuer and expiry fields.
    EXPECT_TRUE(detail.starts_with("TLSv1.")) << detail;
    EXPECT_NE(detail.find("subject="), std::string::npos) << detail;
    EXPECT_NE(detail.find("issuer="), std::string::npos) << detail;
    EXPECT_NE(detail.find("not_after="), std::string::npos) << detail;
    // TLS first, then the key exchange inside it.
    const json* keyExchange = StepOf(run, "key_exchange");
    ASSERT_NE(keyExchange, nullptr);
    EXPECT_EQ((*keyExchange)["ok"], true);
    // The tls step's ms may not exceed the key exchange's ms.
    EXPECT_LE((*tls)["ms"].get<int>(), (*keyExchange)["ms"].get<int>());
    // Both pointers point into the same steps vector, so subtracting data() gives their indices,
    // and the tls step must come earlier.
    EXPECT_LT(tls - run.steps.data(), keyExchange - run.steps.data());
}

TEST(TlsCli, CheckConnectionWithAnExpiredCertificateFailsAtTheTlsStep) {
    ServerProcess server(TlsServerOptions(RunCertificates().Expired()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    CheckRun run = RunCheck(server.Port());
    // A failed check exits with status 1, the same as a refused login.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.result["ok"], false);
    EXPECT_EQ(run.result["failed_step"], "tls") << run.result.dump();
    const json* tls = StepOf(run, "tls");
    ASSERT_NE(tls, nullptr) << run.result.dump();
    EXPECT_EQ((*tls)["ok"], false);
    EXPECT_EQ((*tls)["detail"], "certificate_expired");
    // Never a plain fallback: no key exchange was tried.
    EXPECT_EQ(StepOf(run, "key_exchange"), nullptr);
    // The result's routes use the same entry shape as the refused login above, with the cause
    // taken from the tls step's detail.
    json expected = json::array({{{"route", "direct"},
                                  {"step", "tls"},
                                  {"cause", "certificate_expired"},
                                  {"host", "127.0.0.1"},
                                  {"port", server.Port()}}});
    EXPECT_EQ(run.result["routes"], expected) << run.result.dump();
}

}  // namespace
}  // namespace ostiva::test
