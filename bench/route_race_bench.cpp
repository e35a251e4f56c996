// Login to the bundled server through squid from a network namespace whose
// direct path to the server drops every packet, against the same login from
// one where the direct path is refused at once (scripts/route-race-peers.sh
// makes both and the squid). Each iteration logs in once each way, in
// turns, as a helper of its own. Two cases:
//   BM_RememberedRoute: the settings remember that the proxy route worked,
//     so it goes first and the dropped direct route trails behind it (the
//     usual case: the same network as the last login). Target <= 1.3.
//   BM_FirstLogin: nothing remembered; the proxy route starts after the
//     direct route's head start, so the dropped case pays that head start
//     once (about 300 ms) instead of the direct limit (20 s).
// The last lines print dropped / refused.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "session/SessionClient.h"
#include "settings/SettingsKeys.h"
#include "support/ServerProcess.h"
#include "util/Utf.h"

namespace {

using namespace ostiva;

constexpr int kHelpers = 200;

std::map<std::string, std::string> ReadPeers() {
    std::map<std::string, std::string> values;
    std::ifstream in("/tmp/ostiva-route-race/env");
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::string Accounts() {
    std::string text;
    for (int i = 0; i < kHelpers; ++i) text += "h" + std::to_string(i) + "\tpw\t\tHelper\n";
    return text;
}

class Bench {
  public:
    Bench() : server_(Options()) { std::filesystem::create_directories(dir_); }
    void Forget() {
        for (const char* side : {"DROP", "REFUSE"})
            std::filesystem::remove(dir_ + "/" + side + ".dat");
    }
    bool Ready() const { return server_.IsRunning() && peers_.count("SQUID_PORT") != 0; }

    // One login from the namespace `side` ("DROP" or "REFUSE"); seconds, or
    // -1 when it failed. `remember` keeps the settings file (and the route
    // it remembers) from one login to the next.
    double Login(const std::string& side, bool remember) {
        std::string path = dir_ + "/" + side + ".dat";
        if (!remember || !std::filesystem::exists(path)) {
            std::ofstream(path) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server_.Port()
                                << "\n[proxy]\nuse=1\naddr=" << peers_[side + "_PROXY_ADDR"]
                                << "\nport=" << peers_["SQUID_PORT"] << "\nid=\npw=\n";
        }
        std::u16string helper = FromUtf8("h" + std::to_string(next_++ % kHelpers));
        double seconds = -1;
        std::thread inside([&] {
            int fd =
                ::open(("/var/run/netns/" + peers_[side + "_NETNS"]).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            bool entered = ::setns(fd, CLONE_NEWNET) == 0;
            ::close(fd);
            if (!entered) return;
            SessionClient client(Settings(Profile(path)), nullptr);
            auto start = std::chrono::steady_clock::now();
            bool ok = client.Login(helper, u"pw");
            auto end = std::chrono::steady_clock::now();
            client.Stop();
            if (!ok && client.LastLoginFailure().message) {
                std::fprintf(stderr, "%s login failed: %s\n", side.c_str(),
                             ToUtf8(client.LastLoginFailure().message->EnglishText()).c_str());
            }
            if (ok) seconds = std::chrono::duration<double>(end - start).count();
        });
        inside.join();
        return seconds;
    }

  private:
    static test::ServerProcess::Options Options() {
        test::ServerProcess::Options options;
        options.accounts = Accounts();
        return options;
    }

    std::map<std::string, std::string> peers_ = ReadPeers();
    test::ServerProcess server_;
    std::string dir_ = "/tmp/ostiva-route-race/bench";
    int next_ = 0;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void Logins(benchmark::State& state, bool remember) {
    Bench& bench = TheBench();
    if (!bench.Ready()) {
        state.SkipWithError("no server or no route-race peers (scripts/route-race-peers.sh start)");
        return;
    }
    if (remember) {
        // Settings of this run only (the server's port is new), then the
        // first login of each side teaches them the route.
        bench.Forget();
        bench.Login("DROP", true);
        bench.Login("REFUSE", true);
    }
    double dropped = 0;
    double refused = 0;
    for (auto _ : state) {
        double d, r;
        if (state.iterations() % 2 == 0) {
            d = bench.Login("DROP", remember);
            r = bench.Login("REFUSE", remember);
        } else {
            r = bench.Login("REFUSE", remember);
            d = bench.Login("DROP", remember);
        }
        if (d < 0 || r < 0) {
            state.SkipWithError("a login failed");
            break;
        }
        dropped += d;
        refused += r;
        state.SetIterationTime(d);
    }
    if (state.iterations() > 0 && refused > 0) {
        state.counters["dropped_ms"] = 1e3 * dropped / double(state.iterations());
        state.counters["refused_ms"] = 1e3 * refused / double(state.iterations());
        state.counters["dropped_over_refused"] = dropped / refused;
    }
}

void BM_RememberedRoute(benchmark::State& state) {
    Logins(state, true);
}
void BM_FirstLogin(benchmark::State& state) {
    Logins(state, false);
}
BENCHMARK(BM_RememberedRoute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto ratio = run.counters.find("dropped_over_refused");
            if (ratio != run.counters.end()) ratios[run.run_name.function_name] = ratio->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_RememberedRoute", "BM_FirstLogin"}) {
        auto ratio = reporter.ratios.find(name);
        if (ratio == reporter.ratios.end()) {
            std::printf("%s: no ratio (the benchmark was skipped)\n", name);
        } else {
            std::printf("%s: login through squid, direct dropped / direct refused = %.3f%s\n", name,
                        ratio->second,
                        std::string(name) == "BM_RememberedRoute" ? " (target <= 1.3)" : "");
        }
    }
    return 0;
}
