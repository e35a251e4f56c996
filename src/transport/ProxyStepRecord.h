#pragma once
// One state a proxy handshake entered, kept beside its trace line for the
// connection test: when it was entered and what the proxy's answer at that
// point said. Never a password, hash or token.

#include <chrono>
#include <string>
#include <vector>

namespace ostiva {

// What a proxy's reply said, as far as the state that read it knows.
struct ProxyAnswer {
    int status = 0;                    // the HTTP status, when a reply was read
    std::vector<std::string> offered;  // the schemes a 401/407 offered, by their word
    std::string scheme;                // the scheme chosen for it, with a short note
};

struct ProxyStepRecord {
    std::string state;   // the state's name in the trace ("challenged", "tunnel", ...)
    std::string detail;  // the trace line's detail, or the reason of a failure
    std::chrono::steady_clock::time_point at;
    ProxyAnswer answer;
};

}  // namespace ostiva
