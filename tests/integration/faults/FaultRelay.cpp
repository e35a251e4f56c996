/*
 * Relays one console connection to a server on loopback and injects a planned fault into the bytes
 * coming back from the server. The constructor starts a thread that accepts a single console
 * connection, connects to the server port and copies bytes both ways. serverBytes_ counts how many
 * server bytes have passed so far, and the plan's offset picks the position where the fault
 * begins. Stop sets stopping_, shuts the listener and joins the thread; the destructor calls it.
 */
#include "FaultRelay.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "transport/AddressIPv4.h"
#include "transport/SocketIPv4.h"

namespace ostiva::test {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kConnectMs = 5000;
// How soon Stop() is noticed.
constexpr int kPollMs = 50;

// xorshift32: cheap, and the same garbage for the same seed.
uint8_t NextGarbage(uint32_t& state) {
    // Each xorshift step moves the state on, and its top byte is the output.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<uint8_t>(state >> 24);
}

}  // namespace

const char* RelayFaultName(RelayFault fault) {
    switch (fault) {
        case RelayFault::None:
            return "none";
        case RelayFault::Close:
            return "close";
        case RelayFault::Stall:
            return "stall";
        case RelayFault::Garbage:
            return "garbage";
        case RelayFault::Flip:
            return "flip";
    }
    return "?";
}

FaultRelay::FaultRelay(uint16_t serverPort, RelayPlan plan, int acceptMs)
    : serverPort_(serverPort), plan_(plan), acceptMs_(acceptMs) {
    thread_ = std::thread([this] { Run(); });
}

FaultRelay::~FaultRelay() {
    Stop();
}

void FaultRelay::Stop() {
    // The flag is set before the listener shuts, so the loop sees it within kPollMs once Accept
    // returns.
    stopping_ = true;
    listener_.Shutdown();
    if (thread_.joinable()) thread_.join();
}

void FaultRelay::Run() {
    int fd = listener_.Accept(acceptMs_);
    if (fd < 0) return;
    SocketIPv4 console;
    console.AdoptHandle(fd);
    SocketIPv4 server;
    if (!server.Connect(AddressIPv4(kLoopback, serverPort_), kConnectMs)) return;

    // A zero state would stay zero under xorshift and yield only zeros, so a seed of 0 becomes 1.
    uint32_t garbage = plan_.seed != 0 ? plan_.seed : 1;
    bool stalled = false;
    std::vector<uint8_t> buffer(4096);
    // Leaving the loop closes both connections.
    while (!stopping_.load()) {
        // A stalled server is no longer read: its bytes wait in the socket.
        pollfd fds[2] = {{console.GetHandle(), POLLIN, 0},
                         {stalled ? -1 : server.GetHandle(), POLLIN, 0}};
        int ready = ::poll(fds, 2, kPollMs);
        // An interrupted poll is retried; any other error ends the relay and closes both sides.
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;

        if (fds[0].revents != 0) {
            ssize_t got = console.ReceiveBytes(buffer.data(), buffer.size());
            if (got <= 0) return;
            // After a stall the server may have gone; the console's bytes are
            // then dropped, as a stalled path would.
            if (server.SendBytes(buffer.data(), size_t(got)) != got && !stalled) return;
        }
        if (fds[1].revents != 0) {
            ssize_t got = server.ReceiveBytes(buffer.data(), buffer.size());
            if (got <= 0) return;
            size_t start = serverBytes_.load();
            size_t count = size_t(got);
            serverBytes_ += count;
            size_t end = start + count;
            // With offset 100, start 90 and 20 bytes read, end is 110, so the cut fires and keep
            // is 10.
            bool cut = (plan_.fault == RelayFault::Close || plan_.fault == RelayFault::Stall) &&
                       end > plan_.offset;
            if (cut) {
                // Once the offset lies behind this read, keep is 0 and nothing more reaches the
                // console.
                size_t keep = plan_.offset > start ? plan_.offset - start : 0;
                if (keep > 0) console.SendBytes(buffer.data(), keep);
                if (plan_.fault == RelayFault::Close) return;
                stalled = true;
                continue;
            }
            if (plan_.fault == RelayFault::Garbage || plan_.fault == RelayFault::Flip) {
                for (size_t i = 0; i < count; ++i) {
                    size_t position = start + i;
                    // Only bytes in [offset, garbageEnd) change. Flip XORs each byte with an odd
                    // mask, so every byte in that range differs from the one the server sent.
                    if (position >= plan_.offset && position < plan_.garbageEnd) {
                        buffer[i] = plan_.fault == RelayFault::Garbage
                                        ? NextGarbage(garbage)
                                        : uint8_t(buffer[i] ^ (NextGarbage(garbage) | 1));
                    }
                }
            }
            // A short send to the console ends the relay.
            if (console.SendBytes(buffer.data(), count) != got) return;
        }
    }
}

}  // namespace ostiva::test
