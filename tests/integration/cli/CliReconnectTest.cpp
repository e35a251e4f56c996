// ostiva-cli --reconnect end to end: the real console against the real
// session server, whose control channel drops or closes the console's
// connection and which is stopped and started again on the same port with
// the same database. The console must sign in again by itself, keep its
// codes, and refuse server commands while it is disconnected.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Ports of this suite's servers that must come back where they were.
constexpr uint16_t kRestartPort = 39260;
constexpr uint16_t kPasswordPort = 39261;
constexpr uint16_t kLongDownPort = 39262;
constexpr uint16_t kSoakPort = 39263;
constexpr uint16_t kSilentPort = 39264;

json ListOf(const std::string& answer) {
    if (answer.rfind("OK ", 0) != 0) return json::array();
    json parsed = json::parse(answer.substr(3), nullptr, false);
    return parsed.is_array() ? parsed : json::array();
}

std::string Settings(uint16_t port) {
    return "[server]\nsvr_addr=127.0.0.1\nsvr_port=" + std::to_string(port) + "\n";
}

// Reads a console's events, keeping the reconnecting ones aside.
class Events {
  public:
    explicit Events(CliProcess& cli) : cli_(cli) {}

    // The next event that is not "reconnecting"; it must be `name`.
    json Expect(const std::string& name, int timeoutMs = kCliWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            auto event = cli_.NextEvent(std::max<int>(1, static_cast<int>(left.count())));
            if (!event) {
                ADD_FAILURE() << "no " << name << " event; stderr: " << cli_.Errors();
                return json::object();
            }
            if (event->value("event", "") == "reconnecting" && name != "reconnecting") {
                reconnecting.push_back(*event);
                continue;
            }
            EXPECT_EQ(event->value("event", ""), name) << event->dump();
            return *event;
        }
    }

    // Reads the reconnecting events already written, until none comes for
    // `quietMs`; any other event fails the test.
    void Drain(int quietMs = 200) {
        while (auto event = cli_.NextEvent(quietMs)) {
            EXPECT_EQ(event->value("event", ""), "reconnecting") << event->dump();
            reconnecting.push_back(*event);
        }
    }

    std::vector<json> reconnecting;

  private:
    CliProcess& cli_;
};

class CliReconnect : public ::testing::Test {
  protected:
    static std::unique_ptr<ServerProcess> StartServer(
        uint16_t port, const std::string& db,
        std::string accounts = ServerProcess::DefaultAccounts()) {
        ServerProcess::Options options;
        options.port = port;
        options.accounts = std::move(accounts);
        if (!db.empty()) options.extraArguments = {"--db", db};
        auto server = std::make_unique<ServerProcess>(options);
        EXPECT_TRUE(server->IsRunning()) << server->Log();
        return server;
    }
    static std::unique_ptr<CliProcess> SignedIn(uint16_t port,
                                                std::vector<std::string> more = {"--reconnect"}) {
        std::vector<std::string> arguments{"--id", "alice"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        auto cli = std::make_unique<CliProcess>(
            CliProcess::Options{std::move(arguments), "secret-a", Settings(port)});
        EXPECT_TRUE(cli->IsRunning());
        auto login = cli->NextEvent();
        EXPECT_TRUE(login && (*login)["ok"] == true) << (login ? login->dump() : cli->Errors());
        return cli;
    }
    static std::vector<int32_t> CreateCodes(CliProcess& cli, Events& events, int count) {
        for (int i = 0; i < count; ++i) cli.Send(R"({"cmd":"create"})");
        std::vector<int32_t> codes;
        for (int i = 0; i < count; ++i) codes.push_back(events.Expect("code_created")["code"]);
        return codes;
    }
    // The status of a listed code reaches the console and updates it.
    static void StatusArrives(const ServerProcess& server, Events& events, int32_t code,
                              const std::string& state, const std::string& stateName) {
        ASSERT_EQ(server.Control("status " + std::to_string(code) + " " + state), "OK delivered");
        json status = events.Expect("status");
        EXPECT_EQ(status["code"], code);
        EXPECT_EQ(status["state"], stateName);
    }
    // connection_lost with the session's reason, then signed in again after
    // the first wait of about a second.
    static void LostAndBack(Events& events, const std::string& cause) {
        json lost = events.Expect("connection_lost");
        EXPECT_EQ(lost["reason"]["step"], "session") << lost.dump();
        EXPECT_EQ(lost["reason"]["cause"], cause) << lost.dump();
        json first = events.Expect("reconnecting");
        EXPECT_EQ(first["attempt"], 1);
        EXPECT_GE(first["in_ms"].get<int>(), 800);
        EXPECT_LE(first["in_ms"].get<int>(), 1200);
        EXPECT_EQ(first["reason"], lost["reason"]);
        EXPECT_EQ(events.Expect("reconnected").value("event", ""), "reconnected");
    }
};

TEST_F(CliReconnect, DropAndCloseSignInAgainKeepingTheCodes) {
    auto server = StartServer(0, "");
    auto cli = SignedIn(server->Port());
    Events events(*cli);
    const std::vector<int32_t> codes = CreateCodes(*cli, events, 3);

    // A reset and an orderly close, each answered by a new sign-in.
    ASSERT_EQ(server->Control("drop alice"), "OK");
    LostAndBack(events, "connection_closed");
    StatusArrives(*server, events, codes[0], "1", "Ready");
    events.Expect("viewer");

    ASSERT_EQ(server->Control("close alice"), "OK");
    LostAndBack(events, "connection_closed");
    ASSERT_EQ(server->Control("status " + std::to_string(codes[2]) + " 2 77 10.0.0.5 10.0.0.6 " +
                              "\"2024-05-01 10:00:00\" 14"),
              "OK delivered");
    events.Expect("status");
    // A report typed while disconnected is saved once signed in again.
    cli->Send(R"({"cmd":"report","code":)" + std::to_string(codes[2]) +
              R"(,"company":"Kept Ltd"})");
    const std::string reports =
        server->WaitFor("reports alice", [](const std::string& a) { return !ListOf(a).empty(); });
    EXPECT_NE(reports.find("Kept Ltd"), std::string::npos) << reports;

    // The codes stay listed and usable, and a new one can be asked for.
    cli->Send(R"({"cmd":"delete","code":)" + std::to_string(codes[1]) + "}");
    cli->Send(R"({"cmd":"create"})");
    events.Expect("code_created");
    EXPECT_EQ(ListOf(server->Control("sessions")), json::array({"alice"}));
    EXPECT_EQ(ListOf(server->Control("deleted")), json::array({codes[1]}));
    EXPECT_TRUE(events.reconnecting.empty());
    cli->Send(R"({"cmd":"quit"})");
    EXPECT_EQ(cli->WaitForExit(), 0);
}

TEST_F(CliReconnect, ServerRestartedOnTheSamePortWithItsDatabase) {
    TempDir dir;
    const std::string db = dir.File("server.db");
    auto server = StartServer(kRestartPort, db);
    auto cli = SignedIn(kRestartPort);
    Events events(*cli);
    const int32_t code = CreateCodes(*cli, events, 1)[0];

    server.reset();  // quit: the console's connection closes
    events.Expect("connection_lost");
    // Server commands while disconnected are refused, not kept for later.
    cli->Send(R"({"cmd":"create"})");
    cli->Send(R"({"cmd":"report","code":)" + std::to_string(code) + R"(,"memo":"m"})");
    for (int i = 0; i < 2; ++i) {
        json error = events.Expect("error");
        EXPECT_NE(error["message"].get<std::string>().find("not connected"), std::string::npos)
            << error.dump();
    }
    // Down for 5 s: the attempts meanwhile are refused at the connect step.
    std::this_thread::sleep_for(5s);
    events.Drain();
    const size_t before = events.reconnecting.size();
    server = StartServer(kRestartPort, db);
    events.Expect("reconnected", 20000);
    ASSERT_GE(before, 2u);
    EXPECT_EQ(events.reconnecting[1]["reason"]["step"], "connect");
    EXPECT_EQ(events.reconnecting[1]["reason"]["cause"], "refused");
    // Signed in on the attempt whose wait was running when the server came back.
    EXPECT_LE(events.reconnecting.size() - before, 1u);

    // The code, kept by the server's database, is the console's again.
    StatusArrives(*server, events, code, "1", "Ready");
    events.Expect("viewer");
    cli->Send(R"({"cmd":"create"})");
    events.Expect("code_created");
    cli->CloseInput();
    EXPECT_EQ(cli->WaitForExit(), 0);
}

TEST_F(CliReconnect, PasswordChangedWhileDownEndsAsARefusedLogin) {
    TempDir dir;
    const std::string db = dir.File("server.db");
    auto server = StartServer(kPasswordPort, db);
    auto cli = SignedIn(kPasswordPort);
    Events events(*cli);

    server.reset();
    events.Expect("connection_lost");
    TempDir::Write(dir.File("pw"), "changed-while-down\n");
    const std::string change = ServerProcess::BinaryPath() + " account add --db " + db +
                               " --id alice --password-file " + dir.File("pw") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(change.c_str()), 0);
    // Started without the accounts file that would put the old password back.
    server = StartServer(kPasswordPort, db, "");
    json login = events.Expect("login", 20000);
    EXPECT_EQ(login["ok"], false);
    EXPECT_EQ(login["reason"], "wrong_credentials");
    EXPECT_EQ(cli->WaitForExit(), 1);
    // No attempt after the refusal.
    EXPECT_FALSE(cli->NextEvent(100));
}

TEST_F(CliReconnect, SignedInElsewhereEndsWithoutReconnecting) {
    auto server = StartServer(0, "");
    auto first = SignedIn(server->Port());
    auto second = SignedIn(server->Port(), {"--reconnect", "--force"});
    Events events(*first);
    events.Expect("signed_in_elsewhere");
    EXPECT_EQ(first->WaitForExit(), 0);
    EXPECT_FALSE(first->NextEvent(100));
    EXPECT_EQ(ListOf(server->Control("sessions")), json::array({"alice"}));
}

// ---- minutes ----

TEST(CliReconnectLong, DownForSeventySecondsAttemptsStayWithinSixtySeconds) {
    TempDir dir;
    const std::string db = dir.File("server.db");
    ServerProcess::Options options;
    options.port = kLongDownPort;
    options.extraArguments = {"--db", db};
    auto server = std::make_unique<ServerProcess>(options);
    ASSERT_TRUE(server->IsRunning()) << server->Log();
    auto cli = std::make_unique<CliProcess>(
        CliProcess::Options{{"--id", "alice", "--reconnect"}, "secret-a", Settings(kLongDownPort)});
    ASSERT_TRUE(cli->NextEvent().has_value());
    Events events(*cli);

    server.reset();
    events.Expect("connection_lost");
    std::this_thread::sleep_for(70s);
    server = std::make_unique<ServerProcess>(options);
    ASSERT_TRUE(server->IsRunning()) << server->Log();
    events.Expect("reconnected", 75000);
    ASSERT_GE(events.reconnecting.size(), 6u);
    int previous = 0;
    for (const json& event : events.reconnecting) {
        const int delay = event["in_ms"].get<int>();
        EXPECT_LE(delay, 60000) << event.dump();
        // Each wait is longer than the last until the cap.
        if (previous < 48000) {
            EXPECT_GT(delay, previous) << event.dump();
        }
        previous = delay;
    }
}

// 200 drops in a row, a status between each: the console comes back every
// time with no growth of its threads or memory, and the server ends with
// one session.
TEST(CliReconnectLong, SoakOfTwoHundredDrops) {
    ServerProcess::Options options;
    options.port = kSoakPort;
    ServerProcess server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    CliProcess cli(
        CliProcess::Options{{"--id", "alice", "--reconnect"}, "secret-a", Settings(kSoakPort)});
    ASSERT_TRUE(cli.NextEvent().has_value());
    Events events(cli);
    cli.Send(R"({"cmd":"create"})");
    const int32_t code = events.Expect("code_created")["code"];

    auto proc = [&](const std::string& field) {
        std::ifstream in("/proc/" + std::to_string(cli.Pid()) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
        }
        return -1L;
    };
    long threadsAfterWarmUp = 0, memoryAfterWarmUp = 0;
    for (int i = 1; i <= 200; ++i) {
        ASSERT_EQ(server.Control("drop alice"), "OK") << i;
        events.Expect("connection_lost");
        events.Expect("reconnected");
        // Alternating Waiting and Connected (no viewer to start) keeps
        // every status a change.
        ASSERT_EQ(server.Control("status " + std::to_string(code) + " " + (i % 2 ? "0" : "2")),
                  "OK delivered");
        events.Expect("status");
        if (i == 20) {
            threadsAfterWarmUp = proc("Threads");
            memoryAfterWarmUp = proc("VmRSS");
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(proc("Threads"), threadsAfterWarmUp);
    // kB: a leak of a session per drop would pass this many times over.
    EXPECT_LE(proc("VmRSS") - memoryAfterWarmUp, 1024) << memoryAfterWarmUp;
    EXPECT_EQ(ListOf(server.Control("sessions")), json::array({"alice"}));
}

// A network namespace of the test's own (ostiva-rc-*, only its loopback up)
// that the test thread enters: the server and the console it starts run
// there, and a DROP rule there swallows their packets without a word.
class SilentNamespace {
  public:
    SilentNamespace() : name_("ostiva-rc-drop-" + std::to_string(::getpid())) {
        home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || !Run("ip netns add " + name_) ||
            !Run("ip -n " + name_ + " link set lo up")) {
            return;
        }
        const int fd = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) ::close(fd);
    }
    ~SilentNamespace() {
        if (entered_) ::setns(home_, CLONE_NEWNET);
        if (home_ >= 0) ::close(home_);
        Run("ip netns del " + name_);
    }
    bool Entered() const { return entered_; }
    // Every TCP segment to or from `port` is dropped (true), or passes again.
    bool Silence(uint16_t port, bool on) const {
        const std::string action = on ? " -A" : " -D";
        const std::string p = std::to_string(port);
        return Run("ip netns exec " + name_ + " iptables" + action + " INPUT -p tcp --dport " + p +
                   " -j DROP") &&
               Run("ip netns exec " + name_ + " iptables" + action + " INPUT -p tcp --sport " + p +
                   " -j DROP");
    }

  private:
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string name_;
    int home_ = -1;
    bool entered_ = false;
};

// A connection whose packets vanish after the login: nothing comes back, no
// reset, no close. Keep-alive and the unacknowledged-send limit find it
// within about 90 s, and once the packets pass again the console is back.
TEST(CliReconnectLong, SilentlyDroppedConnectionIsFoundAndReconnected) {
    if (::geteuid() != 0) OSTIVA_GTEST_MISSING_PEER("a network namespace needs root");
    SilentNamespace space;
    if (!space.Entered()) OSTIVA_GTEST_MISSING_PEER("the test's network namespace");
    ServerProcess::Options options;
    options.port = kSilentPort;
    ServerProcess server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    CliProcess cli(
        CliProcess::Options{{"--id", "alice", "--reconnect"}, "secret-a", Settings(kSilentPort)});
    ASSERT_TRUE(cli.NextEvent().has_value()) << cli.Errors();
    Events events(cli);

    ASSERT_TRUE(space.Silence(kSilentPort, true));
    json lost = events.Expect("connection_lost", 100000);
    EXPECT_EQ(lost["reason"]["step"], "session") << lost.dump();
    EXPECT_EQ(lost["reason"]["cause"], "timed_out") << lost.dump();
    ASSERT_TRUE(space.Silence(kSilentPort, false));
    // The server may still hold the silent session: the new login replaces it.
    events.Expect("reconnected", 60000);
    EXPECT_EQ(ListOf(server.Control("sessions")), json::array({"alice"}));
    cli.Send(R"({"cmd":"create"})");
    events.Expect("code_created");
}

}  // namespace
}  // namespace ostiva::test
