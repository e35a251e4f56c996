// Tunnel set-up with Negotiate (Kerberos) and NTLMv2 through the same squid,
// this console's handshake against curl's in the same run: the squids of
// scripts/auth-services.sh (negotiate_kerberos_auth with the test realm's
// keytab; an NTLMv2-only authenticator whose Type 2 carries target
// information). Both use one ticket: kinit fills a private cache once, and
// ours and curl (--proxy-negotiate -U :) read it. Timed as in
// proxy_tunnel_bench: ours around ConnectHttpProxy, curl by its own
// time_pretransfer, in turns. The last lines print ours / curl (target:
// <= 1.0). Needs the peers of scripts/auth-services.sh; skipped without them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "TunnelBench.h"
#include "proxy/ProxyHandshakes.h"
#include "support/TestServices.h"
#include "transport/ListenerIPv4.h"
#include "transport/SocketIPv4.h"
#include "util/Utf.h"

namespace {

using namespace ostiva;
using ostiva::bench::CurlOnce;
using ostiva::bench::HttpTarget;
using ostiva::bench::PrintRatio;
using ostiva::bench::RatioReporter;
using ostiva::test::TestServices;

enum class Scheme { Negotiate, NtlmV2 };

struct Peer {
    std::string host;
    uint16_t port = 0;
    std::string user;  // empty for Negotiate: the ticket cache decides
    std::string password;
};

// The realm's krb5.conf and a private cache with a fresh ticket, for ours
// and curl alike (curl inherits the environment). False when kinit fails.
bool PrepareKerberos(std::string* why) {
    const TestServices& services = TestServices::Get();
    static char cacheDir[] = "/tmp/ostiva-bench-krb5-XXXXXX";
    static bool made = ::mkdtemp(cacheDir) != nullptr;
    if (!made) {
        *why = "no temporary directory for the ticket cache";
        return false;
    }
    ::setenv("KRB5_CONFIG", (services.Value("AUTH_SERVICES_DIR") + "/krb5.conf").c_str(), 1);
    ::setenv("KRB5CCNAME", ("FILE:" + std::string(cacheDir) + "/ccache").c_str(), 1);
    std::string command = "kinit " + services.Value("KERBEROS_USER") + " >/dev/null 2>&1";
    FILE* kinit = ::popen(command.c_str(), "w");
    if (kinit == nullptr) return false;
    std::fputs((services.Value("KERBEROS_PASSWORD") + "\n").c_str(), kinit);
    if (::pclose(kinit) != 0) {
        *why = "kinit failed (is the KDC of scripts/auth-services.sh running?)";
        return false;
    }
    return true;
}

double OursOnce(const Peer& peer, uint16_t targetPort, std::string* failure) {
    SocketIPv4 socket;
    socket.proxyHost.SetString(FromUtf8(peer.host).c_str());
    socket.proxyPort = peer.port;
    socket.proxyIdAnsi.SetString(peer.user);
    socket.proxyPasswordAnsi.SetString(peer.password);
    socket.proxyTimeoutMs = 5000;
    auto start = std::chrono::steady_clock::now();
    bool open = ConnectHttpProxy(socket, u"127.0.0.1", targetPort);
    auto end = std::chrono::steady_clock::now();
    if (!open) {
        *failure = "tunnel failed: " + socket.proxyFailure;
        return -1;
    }
    return std::chrono::duration<double>(end - start).count();
}

std::string CurlCommand(const Peer& peer, Scheme scheme, uint16_t targetPort) {
    std::string command = "curl -s -o /dev/null --max-time 10 -w '%{time_pretransfer}' -p ";
    command += scheme == Scheme::Negotiate ? "--proxy-negotiate -U : " : "--proxy-ntlm ";
    command += "-x http://" + peer.host + ":" + std::to_string(peer.port);
    if (!peer.user.empty()) command += " -U '" + peer.user + ":" + peer.password + "'";
    return command + " http://127.0.0.1:" + std::to_string(targetPort) + "/ 2>/dev/null";
}

void Tunnels(benchmark::State& state, Scheme scheme) {
    const TestServices& services = TestServices::Get();
    Peer peer;
    const char* portKey =
        scheme == Scheme::Negotiate ? "SQUID_NEGOTIATE_PORT" : "SQUID_NTLMV2_PORT";
    peer.port = services.Port(portKey);
    if (!TestServices::Listening(peer.port)) {
        state.SkipWithError(TestServices::NotRunning(portKey).c_str());
        return;
    }
    if (scheme == Scheme::Negotiate) {
        // The service principal is HTTP/<this name>.
        peer.host = services.Value("KERBEROS_PROXY_HOST");
        std::string why;
        if (!PrepareKerberos(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    } else {
        peer.host = "127.0.0.1";
        peer.user = services.Value("NTLMV2_USER");
        peer.password = services.Value("NTLMV2_PASSWORD");
    }
    HttpTarget target;
    const std::string command = CurlCommand(peer, scheme, target.Port());
    double oursTotal = 0;
    double curlTotal = 0;
    for (auto _ : state) {
        std::string failure;
        double ours = 0;
        double curl = 0;
        if (state.iterations() % 2 == 0) {
            curl = CurlOnce(command);
            ours = OursOnce(peer, target.Port(), &failure);
        } else {
            ours = OursOnce(peer, target.Port(), &failure);
            curl = CurlOnce(command);
        }
        if (ours < 0) {
            state.SkipWithError(failure.c_str());
            break;
        }
        if (curl < 0) {
            state.SkipWithError("curl failed (is curl installed and the proxy reachable?)");
            break;
        }
        oursTotal += ours;
        curlTotal += curl;
        state.SetIterationTime(ours);
    }
    if (state.iterations() > 0 && curlTotal > 0) {
        state.counters["ours_us"] = 1e6 * oursTotal / double(state.iterations());
        state.counters["curl_us"] = 1e6 * curlTotal / double(state.iterations());
        state.counters["ours_over_curl"] = oursTotal / curlTotal;
    }
}

void BM_Negotiate(benchmark::State& state) {
    Tunnels(state, Scheme::Negotiate);
}
void BM_NtlmV2(benchmark::State& state) {
    Tunnels(state, Scheme::NtlmV2);
}

BENCHMARK(BM_Negotiate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_NtlmV2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "BM_Negotiate", "Negotiate (Kerberos)");
    PrintRatio(reporter, "BM_NtlmV2", "NTLMv2");
    return 0;
}
