// How long the console takes to be signed in again after the server drops
// its connection, less the first backoff wait, against a first login, in
// turns in one run against the bundled server on loopback. Both include the
// key exchange, the hello, the login and the account; the reconnection also
// the loss being noticed, the lost session being let go and the new
// receive loop. Target: the ratio at most 1.5.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "session/ConsoleEvents.h"
#include "session/ReconnectingSession.h"
#include "session/SessionClient.h"
#include "settings/Profile.h"
#include "transport/SocketIPv4.h"

namespace {

using namespace ostiva;
using Clock = std::chrono::steady_clock;

// The bundled server in a temporary directory, with a control channel and
// one account; ended with "quit" (then SIGKILL).
class Server {
  public:
    Server() {
        char pattern[] = "/tmp/ostiva-reconnect-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir_ = pattern;
        std::ofstream(dir_ + "/accounts") << "alice\tsecret-a\ncarol\tsecret-c\n";
        const std::string ports = dir_ + "/ports";
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::execl(OSTIVA_SERVER_PATH, OSTIVA_SERVER_PATH, "--port", "0", "--control-port", "0",
                    "--accounts", (dir_ + "/accounts").c_str(), "--port-file", ports.c_str(),
                    "--login-pace", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 1000 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(ports);
            unsigned port = 0, control = 0;
            if (in >> port >> control && port && control) {
                port_ = uint16_t(port);
                control_ = uint16_t(control);
            }
        }
    }
    ~Server() {
        if (pid_ > 0) {
            Control("quit");
            for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::kill(pid_, 0) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    uint16_t Port() const { return port_; }
    const std::string& Dir() const { return dir_; }

    // One control line; the answer's first line.
    std::string Control(const std::string& line) const {
        SocketIPv4 socket;
        if (!socket.Connect(AddressIPv4(INADDR_LOOPBACK, control_), 2000)) return {};
        const std::string sent = line + "\n";
        socket.SendBytes(sent.data(), sent.size());
        std::string answer;
        char c = 0;
        while (socket.WaitReadable(2000) && socket.ReceiveBytes(&c, 1) == 1 && c != '\n')
            answer += c;
        return answer;
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    uint16_t port_ = 0, control_ = 0;
};

class NoEvents final : public ConsoleEvents {
    void OnCodeCreated(int32_t) override {}
    void OnCodeStatus(const wire::CodeStatus&) override {}
    void OnSignedInElsewhere() override {}
    void OnConnectionLost() override {}
};

// Waits for "reconnected" and remembers the first wait's length.
class Waiter final : public ReconnectListener {
  public:
    void OnConnectionLost(const FailureReason&) override {}
    void OnReconnecting(int attempt, int delayMs, const FailureReason&) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (attempt == 1) firstDelayMs_ = delayMs;
        attempts_ = attempt;
    }
    void OnReconnected(const ConsoleAccount&) override {
        std::lock_guard<std::mutex> guard(lock_);
        reconnectedAt_ = Clock::now();
        changed_.notify_all();
    }
    void OnReconnectStopped(ReconnectStop, const LoginFailure&) override {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
        changed_.notify_all();
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(lock_);
        reconnectedAt_.reset();
        attempts_ = 0;
    }
    // Seconds from `from` to signed in again, less the first wait; < 0 when
    // it took more than one attempt or did not happen.
    double Wait(Clock::time_point from) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, std::chrono::seconds(20),
                          [&] { return reconnectedAt_.has_value() || stopped_; });
        if (!reconnectedAt_ || attempts_ != 1) return -1;
        return std::chrono::duration<double>(*reconnectedAt_ - from).count() - firstDelayMs_ / 1e3;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> reconnectedAt_;
    int firstDelayMs_ = 0, attempts_ = 0;
    bool stopped_ = false;
};

// Each iteration: a first login on a fresh session, then a drop of the
// reconnecting session's connection until it is signed in again, in
// alternating order. The iteration time is the reconnection's.
void BM_ReconnectBesideFirstLogin(benchmark::State& state) {
    Server server;
    if (server.Port() == 0) {
        state.SkipWithError("the bundled server did not start");
        return;
    }
    const std::string info = server.Dir() + "/info.dat";
    std::ofstream(info) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server.Port() << "\n";
    Settings settings{Profile(info)};

    NoEvents events;
    Waiter waiter;
    ReconnectingSession reconnecting(settings, events, waiter);
    {
        auto first = reconnecting.NewSession(nullptr);
        if (!first->Login(u"alice", u"secret-a")) {
            state.SkipWithError("login failed");
            return;
        }
        reconnecting.Adopt(std::move(first), u"alice",
                           [] { return std::optional<std::u16string>(u"secret-a"); });
    }
    double loginTotal = 0, reconnectTotal = 0;
    for (auto _ : state) {
        // A first login: a fresh session of another helper (carol), so
        // that it never meets alice's reconnecting one.
        const auto loginStart = Clock::now();
        {
            SessionClient session(settings, nullptr);
            session.SetEvents(&events);
            if (!session.Login(u"carol", u"secret-c")) {
                state.SkipWithError("carol's login failed");
                break;
            }
            loginTotal += std::chrono::duration<double>(Clock::now() - loginStart).count();
            session.Stop();
        }
        // A reconnection of alice's session.
        waiter.Reset();
        const auto dropped = Clock::now();
        server.Control("drop alice");
        const double reconnected = waiter.Wait(dropped);
        if (reconnected < 0) {
            state.SkipWithError("no reconnection on the first attempt");
            break;
        }
        reconnectTotal += reconnected;
        state.SetIterationTime(reconnected);
    }
    if (state.iterations() > 0 && loginTotal > 0) {
        state.counters["reconnect_ms"] = 1e3 * reconnectTotal / double(state.iterations());
        state.counters["login_ms"] = 1e3 * loginTotal / double(state.iterations());
        state.counters["ratio"] = reconnectTotal / loginTotal;
        std::printf("reconnection less its first wait / first login: %.3f (target <= 1.5)\n",
                    reconnectTotal / loginTotal);
    }
}
BENCHMARK(BM_ReconnectBesideFirstLogin)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
