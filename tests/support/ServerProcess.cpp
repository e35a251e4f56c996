/*
 * Launches the server binary for a test in a fresh mkdtemp directory. It writes the accounts file
 * and an optional 0600 token file there, builds the command line, and spawns the process through
 * ChildProcess with stdout and stderr sent into that directory. It then polls the port file until
 * the server has reported its ports, the process has ended, or the start timeout has passed. A
 * failure at any step returns early and leaves port_ at 0, so IsRunning() is false. Control()
 * opens one loopback connection per call; Stop() and the destructor end the process before the
 * directory is removed.
 */
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ChildProcess.h"

namespace ostiva::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() treats a negative timeout as "wait forever"; the deadline is already
// past at 0.
int RemainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Yields an empty string when the file cannot be opened, because nothing is read from the unopened
// stream.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Rows stop early on purpose: bob's row ends after the expiry, and carol's has an empty company
// and nothing after the name.
std::string ServerProcess::DefaultAccounts() {
    return "# id\tpassword\tcompany\tname\texpiry\tcustomer_url\tlink1\tlink2\n"
           "alice\tsecret-a\tAcme Support\tAlice Anders\t2099-12-31\thttps://c.example/alice\t"
           "https://link1.example/\thttps://link2.example/\n"
           "bob\tsecret-b\tBolt\tBob Brown\t2001-02-03\n"
           "carol\tsecret-c\t\tCarol\n";
}

std::string ServerProcess::BinaryPath() {
    // OSTIVA_BINARY_DIR must be defined as a macro when this file is compiled.
    return std::string(OSTIVA_BINARY_DIR) + "/bin/ostiva-server";
}

ServerProcess::ServerProcess(Options options) {
    // mkdtemp replaces the XXXXXX in place in pattern's buffer; on failure directory_ stays empty
    // and nothing is written or spawned.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostiva-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    directory_ = pattern;
    std::string accounts = directory_ + "/accounts.txt";
    std::string portFile = directory_ + "/ports";
    {
        std::ofstream out(accounts, std::ios::binary);
        out << options.accounts;
    }

    ChildProcess::Options spawn;
    // A port of 0 lets the system choose the console port; the real number comes back through the
    // port file.
    spawn.arguments = {BinaryPath(), "--port",       std::to_string(options.port),
                       "--accounts", accounts,       "--port-file",
                       portFile,     "--login-pace", std::to_string(options.loginPaceMs)};
    if (options.controlChannel) {
        // Control port 0 is also chosen by the system and reported as the port file's second
        // number.
        spawn.arguments.insert(spawn.arguments.end(), {"--control-port", "0"});
        if (!options.controlToken.empty()) {
            std::string tokenFile = directory_ + "/control-token";
            // Created with mode 0600; if opening or writing fails, the constructor returns before
            // spawning, so child_ stays null.
            int fd = ::open(tokenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return;
            std::string line = options.controlToken + "\n";
            bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
            ::close(fd);
            if (!written) return;
            spawn.arguments.insert(spawn.arguments.end(), {"--control-token-file", tokenFile});
            // Set only after the file has been written, so Control() sends "auth" only to a server
            // that was given the token.
            controlToken_ = options.controlToken;
        }
    }
    spawn.arguments.insert(spawn.arguments.end(), options.extraArguments.begin(),
                           options.extraArguments.end());
    spawn.outputFile = directory_ + "/server.out";
    spawn.errorFile = directory_ + "/server.log";
    child_ = std::make_unique<ChildProcess>(spawn);
    if (!child_->Started()) return;

    auto end = Clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
    while (Clock::now() < end) {
        std::ifstream in(portFile);
        unsigned port = 0, control = 0, http = 0;
        // The port file holds the console port, the control port and optionally the HTTP port,
        // separated by whitespace. A partial read is rejected until the needed ports are non-zero.
        // For example, "4100 0" is accepted only without a control channel.
        if (in >> port >> control && port != 0 && (control != 0 || !options.controlChannel)) {
            if (in >> http) httpPort_ = uint16_t(http);
            port_ = uint16_t(port);
            controlPort_ = uint16_t(control);
            return;
        }
        // Wait(0) checks without blocking; a server that has already exited ends the loop with
        // port_ still 0.
        if (child_->Wait(0) != ChildProcess::kStillRunning) return;  // it ended early
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess() {
    // The server is stopped first, so it is no longer writing into the directory when the
    // directory is removed; removal errors are ignored.
    Stop();
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::string ServerProcess::Control(const std::string& line, int timeoutMs) const {
    // Without a control port this returns "" at once, and no socket is opened.
    if (controlPort_ == 0) return {};
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(controlPort_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // A loopback connect to a listening port completes at once or fails.
    // With a token its answer line comes first and is skipped.
    size_t skip = controlToken_.empty() ? 0 : 1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The auth line and the command go out together in one send, auth first, matching the skip
        // of one answer line.
        std::string text = (skip ? "auth " + controlToken_ + "\n" : std::string()) + line + "\n";
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would kill the test.
        if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size())) {
            char buffer[65536];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                // Each poll waits only for the time left, so the whole exchange stays within
                // timeoutMs; a timeout or a poll error discards any partial answer.
                if (::poll(&p, 1, RemainingMs(end)) <= 0) {
                    answer.clear();
                    break;
                }
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                // If the peer closes before a full line arrives, the result is "".
                if (n <= 0) {
                    answer.clear();
                    break;
                }
                answer.append(buffer, size_t(n));
                size_t newline = answer.find('\n');
                // Both answer lines may arrive in one recv, so after the auth answer is dropped,
                // the remainder is searched again for the command's line.
                if (newline != std::string::npos && skip > 0) {
                    answer.erase(0, newline + 1);
                    newline = answer.find('\n');
                    --skip;
                }
                if (newline != std::string::npos && skip == 0) {
                    // Truncating at the first newline drops the line end and anything the server
                    // sent after it.
                    answer.resize(newline);
                    break;
                }
            }
        }
    }
    ::close(fd);
    return answer;
}

std::string ServerProcess::WaitFor(const std::string& line,
                                   const std::function<bool(const std::string&)>& accept,
                                   int timeoutMs) const {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Each attempt gets at least 100 ms even near the deadline, so the final try can still be
        // answered. With the default 5000 ms, the loop retries about every 20 ms plus the
        // attempt's time.
        std::string answer = Control(line, std::max(RemainingMs(end), 100));
        // Once the deadline has passed, the last answer is returned even if accept rejected it.
        if (accept(answer) || Clock::now() >= end) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ServerProcess::Log() const {
    return directory_.empty() ? std::string() : ReadFile(directory_ + "/server.log");
}

int ServerProcess::Stop(int timeoutMs) {
    // -1 when no process was ever spawned.
    if (!child_) return -1;
    if (child_->Running()) {
        // Without a control channel the server ends on SIGTERM as a service
        // would.
        if (controlPort_ != 0) Control("quit", timeoutMs);
        // Falls back to ChildProcess::Stop when no quit was sent, or when the server is still
        // running timeoutMs after it.
        if (controlPort_ == 0 || child_->Wait(timeoutMs) == ChildProcess::kStillRunning) {
            child_->Stop(timeoutMs);
        }
    }
    // Clearing the ports makes IsRunning() false and makes later Control() calls return "" without
    // connecting.
    port_ = 0;
    controlPort_ = 0;
    // Wait(0) on the ended process returns its final status.
    return child_->Wait(0);
}

}  // namespace ostiva::test
