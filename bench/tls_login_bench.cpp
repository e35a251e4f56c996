// A whole console login (connect, key exchange, hello, login, account) over
// TLS against the same login in plain text, in turns in one run. Both go to
// the bundled server program built beside the benchmark: one instance plain,
// one with --tls-cert (a self-signed P-256 certificate made with the openssl
// program for this run, accepted by its pinned key). The last line prints
// TLS / plain (target: <= 1.5).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session/SessionClient.h"
#include "settings/SettingsKeys.h"
#include "transport/TlsChannel.h"

// Declared here because posix_spawn takes the environment as an argument; passing it lets each
// server child inherit this process's environment.
extern char** environ;

namespace {

using namespace ostiva;
namespace fs = std::filesystem;

// Helpers taken in turn, so a helper's previous session has ended at the
// server before it logs in again.
constexpr int kHelpers = 40;

// Names run from "bench0" to "bench39". RunFiles writes these same names to accounts.tsv and
// LoginOnce logs in as them, so an index must stay below kHelpers.
std::string Helper(int index) {
    return "bench" + std::to_string(index);
}

// One ostiva-server from the benchmark's own folder, ended at destruction.
class BundledServer {
  public:
    // Starts the server, then polls its port file every 50 ms, up to 200 times (about 10 s). If no
    // number ever appears, Port() stays 0 and the benchmark skips.
    BundledServer(const fs::path& directory, const std::string& name,
                  const std::vector<std::string>& extra) {
        std::string portFile = (directory / (name + ".port")).string();
        // The server program is found beside this executable through /proc/self/exe. The caller's
        // extra arguments are appended after the fixed ones.
        std::vector<std::string> arguments = {
            (fs::read_symlink("/proc/self/exe").parent_path() / "ostiva-server").string(),
            "--port",
            "0",
            "--port-file",
            portFile,
            "--accounts",
            (directory / "accounts.tsv").string(),
            "--login-pace",
            "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings held by arguments, so arguments must outlive the
        // posix_spawn call.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string log = (directory / (name + ".log")).string();
        // The child's stdout and stderr both go to name.log inside the run directory, which is
        // deleted along with the directory.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT, 0600);
        // When spawning fails, pid_ becomes -1, which skips both the polling loop and the kill in
        // the destructor.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int wait = 0; pid_ > 0 && port_ == 0 && wait < 200; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(portFile);
            unsigned port = 0;
            // The port is read as unsigned and then narrowed to 16 bits; a file that is empty or
            // only partly written leaves port_ at 0 and polling continues.
            if (in >> port) port_ = uint16_t(port);
        }
    }
    // Waits for the child after SIGTERM so the server has exited before its files are removed.
    ~BundledServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    uint16_t Port() const { return port_; }

  private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// The run's files: accounts, a certificate and its key.
struct RunFiles {
    fs::path directory;
    std::string pin;
    bool ok = false;

    // ok becomes true only after every step succeeds: the directory, the accounts, the openssl
    // certificate and its pin. Any early return leaves ok false.
    RunFiles() {
        char pattern[] = "/tmp/ostiva-tls-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        directory = pattern;
        std::ofstream accounts(directory / "accounts.tsv");
        for (int i = 0; i < kHelpers; ++i) accounts << Helper(i) << "\tpw\n";
        accounts.close();
        std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
            "-nodes -days 2 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout " +
            (directory / "server.key").string() + " -out " + (directory / "server.pem").string() +
            " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        std::ifstream in(directory / "server.pem");
        std::stringstream pem;
        pem << in.rdbuf();
        // The pin is taken from the certificate's PEM text. LoginOnce writes it as tls_pin, and
        // that is how the client accepts the self-signed certificate.
        auto made = PinOfCertificatePem(pem.str());
        if (!made) return;
        pin = *made;
        ok = true;
    }
    // Errors go into an error_code, so removal never throws from the destructor.
    ~RunFiles() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

// Seconds for one whole login, or negative when it failed.
double LoginOnce(const fs::path& directory, uint16_t port, const std::string& pin, int helper) {
    // An empty pin selects plain.dat without TLS keys; a pin selects tls.dat with tls=1. Each call
    // truncates and rewrites the file, so the port and pin of this call take effect.
    std::string file = (directory / (pin.empty() ? "plain.dat" : "tls.dat")).string();
    {
        // The inner scope closes the stream, so the file is complete before Profile reads it.
        std::ofstream out(file, std::ios::trunc);
        out << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << port << "\n";
        if (!pin.empty()) out << "tls=1\ntls_pin=" << pin << "\n";
    }
    std::u16string id;
    // Widening each char to char16_t is enough only because helper names are ASCII.
    for (char c : Helper(helper)) id += char16_t(c);
    SessionClient session{Settings(Profile(file)), nullptr};
    // Only Login is timed; building the SessionClient and destroying it at return fall outside the
    // measurement.
    auto start = std::chrono::steady_clock::now();
    bool signedIn = session.Login(id, u"pw");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return signedIn ? seconds : -1;
}

void BM_TlsLoginBesidePlainLogin(benchmark::State& state) {
    RunFiles files;
    if (!files.ok) {
        state.SkipWithError("no certificate (is the openssl program installed?)");
        return;
    }
    // The servers are declared after files, so they are destroyed first and stopped before the run
    // directory is removed.
    BundledServer plain(files.directory, "plain", {});
    BundledServer tls(files.directory, "tls",
                      {"--tls-cert", (files.directory / "server.pem").string(), "--tls-key",
                       (files.directory / "server.key").string()});
    if (plain.Port() == 0 || tls.Port() == 0) {
        state.SkipWithError("the bundled server did not start");
        return;
    }
    double tlsTotal = 0;
    double plainTotal = 0;
    int helper = 0;
    for (auto _ : state) {
        int index = helper++ % kHelpers;
        double secure = 0;
        double clear = 0;
        // Parity alternates the order: iteration 0 runs plain then TLS, iteration 1 runs TLS then
        // plain, so neither side always goes first.
        if (state.iterations() % 2 == 0) {
            clear = LoginOnce(files.directory, plain.Port(), {}, index);
            secure = LoginOnce(files.directory, tls.Port(), files.pin, index);
        } else {
            secure = LoginOnce(files.directory, tls.Port(), files.pin, index);
            clear = LoginOnce(files.directory, plain.Port(), {}, index);
        }
        // One failed login marks the whole run as an error. RatioReporter then ignores it and main
        // prints "no ratio".
        if (secure < 0 || clear < 0) {
            state.SkipWithError("a login failed");
            break;
        }
        tlsTotal += secure;
        plainTotal += clear;
        // Manual time records only the TLS login; plain times are kept solely for the ratio.
        state.SetIterationTime(secure);
    }
    if (state.iterations() > 0 && plainTotal > 0) {
        state.counters["tls_ms"] = 1e3 * tlsTotal / double(state.iterations());
        state.counters["plain_ms"] = 1e3 * plainTotal / double(state.iterations());
        // This is a ratio of sums. For example, 200 iterations totalling 2.4 s over TLS and 2.0 s
        // in plain text give 1.2.
        state.counters["tls_over_plain"] = tlsTotal / plainTotal;
    }
}
BENCHMARK(BM_TlsLoginBesidePlainLogin)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps tls_over_plain only from iteration runs without an error, then prints the runs
    // unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto found = run.counters.find("tls_over_plain");
            if (found != run.counters.end()) ratio = found->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // -1 means no ratio was recorded.
    double ratio = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.ratio < 0) {
        std::printf("TLS login / plain login: no ratio (the benchmark was skipped)\n");
    } else {
        std::printf("TLS login / plain login = %.3f (target <= 1.5)\n", reporter.ratio);
    }
    return 0;
}
