// The command-line console over TLS: a login and a code through the real
// ostiva-cli, and a refused certificate reported as fields a script can
// read (the route, step "tls" and its cause), trusting only the test CA
// (the environment the console inherits).

#include "TlsFixture.h"
#include "integration/cli/CliProcess.h"

namespace ostiva::test {
namespace {

using nlohmann::json;

std::string Settings(uint16_t port) {
    return "[server]\nsvr_addr=127.0.0.1\nsvr_port=" + std::to_string(port) + "\ntls=1\n";
}

json NextOf(CliProcess& cli, const std::string& event) {
    auto next = cli.NextEvent();
    if (!next) {
        ADD_FAILURE() << "no " << event << " event: " << cli.Errors();
        return json::object();
    }
    EXPECT_EQ((*next)["event"], event) << next->dump();
    return *next;
}

TEST(TlsCli, SignsInAndWorksOverTls) {
    ServerProcess server(TlsServerOptions(RunCertificates().Good()));
    ASSERT_TRUE(server.IsRunning()) << server.Log();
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
    EXPECT_EQ(login["routes"], expected) << login.dump();
    EXPECT_EQ(cli.WaitForExit(), 1);
    EXPECT_TRUE(ListOf(server.Control("records alice")).empty());
}

}  // namespace
}  // namespace ostiva::test
