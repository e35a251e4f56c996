#pragma once
// What the tunnel set-up benchmarks share (proxy_tunnel_bench and
// proxy_auth_bench): the far end of the tunnels, curl's own timing of one
// set-up, and the ours / curl ratio kept and printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/ScriptedProxy.h"
#include "transport/SocketIPv4.h"

namespace ostiva::bench {

// The far end of the tunnels: answers any request with a tiny HTTP reply
// and closes, so curl's transfer ends at once.
class HttpTarget : public test::ScriptedProxy {
  public:
    HttpTarget() : ScriptedProxy(&Answer) {}

  private:
    static void Answer(SocketIPv4& socket, int) {
        // Ours sends nothing: the peer closes, or the request arrives.
        char buffer[1024];
        if (socket.WaitReadable(2000) && socket.ReceiveBytes(buffer, sizeof buffer) > 0) {
            static const char kReply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
            socket.SendBytes(kReply, sizeof kReply - 1);
        }
    }
};

// Runs a curl command that prints its time_pretransfer: that count in
// seconds, or negative when curl failed.
inline double CurlOnce(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char output[64] = {};
    size_t got = std::fread(output, 1, sizeof output - 1, pipe);
    int status = ::pclose(pipe);
    double seconds = got > 0 ? std::atof(output) : 0;
    return status == 0 && seconds > 0 ? seconds : -1;
}

// Keeps each benchmark's "ours_over_curl" ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto ratio = run.counters.find("ours_over_curl");
            if (ratio != run.counters.end()) ratios[run.run_name.function_name] = ratio->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

inline void PrintRatio(const RatioReporter& reporter, const char* name, const char* what) {
    auto ratio = reporter.ratios.find(name);
    if (ratio == reporter.ratios.end()) {
        std::printf("%s: no ratio (the benchmark was skipped)\n", what);
        return;
    }
    std::printf("%s tunnel set-up, ours / curl = %.3f (target <= 1.0)\n", what, ratio->second);
}

}  // namespace ostiva::bench
