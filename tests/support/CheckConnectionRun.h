#pragma once
// `ostiva-cli --check-connection` run by a test inside a network namespace,
// with its JSON lines read back: shared by the tests of the connection test
// through the proxies. Header-only, for the targets that link nlohmann_json.

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ostiva::test {

struct CheckRun {
    int status = -1;  // the exit status, -1 when the CLI did not exit
    std::string output;
    std::vector<nlohmann::json> events;

    // The detail of the first `step` of `route`, or "(none)".
    std::string DetailOf(const std::string& route, const std::string& step) const {
        for (const auto& event : events) {
            if (event.value("event", "") == "check_step" && event.value("route", "") == route &&
                event.value("step", "") == step) {
                return event.value("detail", "");
            }
        }
        return "(none)";
    }
    bool HasStep(const std::string& route, const std::string& step) const {
        return DetailOf(route, step) != "(none)";
    }
};

// Runs the check with the settings file `settings` inside `netns`, for at
// most a minute.
inline CheckRun RunCheckConnection(const std::string& netns, const std::string& settings) {
    std::string command = "timeout 60 ip netns exec " + netns +
                          " " OSTIVA_BINARY_DIR "/bin/ostiva-cli --check-connection --settings " +
                          settings;
    CheckRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        if (end == std::string::npos) end = run.output.size();
        run.events.push_back(
            nlohmann::json::parse(run.output.substr(start, end - start), nullptr, false));
        start = end + 1;
    }
    return run;
}

}  // namespace ostiva::test
