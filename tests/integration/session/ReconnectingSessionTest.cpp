// The reconnecting session against the real server, with its threads racing
// the test's: drops while commands are sent, statuses arrive and Reconnect
// now is pressed from other threads; Cancel and Close at any point of a
// reconnection. Waits jump (the clock moves itself), so the drops follow
// each other at once. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "SessionFixture.h"
#include "session/ReconnectClock.h"
#include "session/ReconnectingSession.h"

namespace ostiva::test {
namespace {

using namespace std::chrono_literals;

// The steady clock, but a wait moves it to the wait's end at once.
class JumpingClock final : public ReconnectClock {
  public:
    TimePoint Now() override {
        std::lock_guard<std::mutex> guard(lock_);
        return std::chrono::steady_clock::now() + offset_;
    }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&,
                   TimePoint deadline) override {
        std::lock_guard<std::mutex> guard(lock_);
        const TimePoint now = std::chrono::steady_clock::now() + offset_;
        if (deadline > now) offset_ += deadline - now;
    }
    double Jitter() override { return 0.5; }

  private:
    std::mutex lock_;
    std::chrono::steady_clock::duration offset_{};
};

class CountingListener final : public ReconnectListener {
  public:
    void OnConnectionLost(const FailureReason&) override { ++lost; }
    void OnReconnecting(int, int, const FailureReason&) override { ++attempts; }
    void OnReconnected(const ConsoleAccount&) override { ++reconnected; }
    void OnReconnectStopped(ReconnectStop, const LoginFailure&) override { ++stopped; }
    std::atomic<int> lost{0}, attempts{0}, reconnected{0}, stopped{0};
};

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Reconnecting {
    explicit Reconnecting(const ServerProcess& server)
        : settings(dir.WriteSettings("127.0.0.1", server.Port())),
          session(settings, events, listener, &clock) {}
    bool SignIn() {
        auto first = session.NewSession(nullptr);
        if (!first->Login(u"alice", u"secret-a")) return false;
        session.Adopt(std::move(first), u"alice",
                      [] { return std::optional<std::u16string>(u"secret-a"); });
        return true;
    }

    ConsoleDir dir;
    Settings settings;
    RecordingEvents events;
    CountingListener listener;
    JumpingClock clock;
    ReconnectingSession session;
};

TEST(ReconnectingSessionRaces, DropsWhileCommandsStatusesAndReconnectNowRace) {
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    Reconnecting console(server);
    ASSERT_TRUE(console.SignIn());
    console.session.RequestNewCode();
    const int32_t code = console.events.WaitForCreatedCode();
    ASSERT_NE(code, 0);

    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (running) {
            console.session.DeleteCode(1);  // a code nobody has: the server ignores it
            std::this_thread::sleep_for(1ms);
        }
    });
    threads.emplace_back([&] {
        while (running) {
            console.session.ReconnectNow();
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; running; ++i) {
            server.Control("status " + std::to_string(code) + (i % 2 ? " 0" : " 2"));
        }
    });
    constexpr int kDrops = 30;
    for (int i = 1; i <= kDrops; ++i) {
        // The drop may find the console between sessions: then try again.
        ASSERT_TRUE(WaitUntil([&] {
            return console.listener.reconnected >= i ||
                   (server.Control("drop alice") == "OK" &&
                    WaitUntil([&] { return console.listener.reconnected >= i; }, 2000));
        })) << i;
    }
    running = false;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(console.listener.stopped, 0);
    EXPECT_EQ(console.listener.lost, console.listener.reconnected);
    EXPECT_EQ(ListOf(server.Control("sessions")), nlohmann::json::array({"alice"}));
    console.session.Close();
    const size_t heard = console.events.events().size();
    server.Control("status " + std::to_string(code) + " 3");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(console.events.events().size(), heard);  // nothing after Close
}

// Cancel or Close at a random moment of a reconnection (waiting, signing in,
// just signed in) always ends it: Close returns, nothing is heard after it,
// and the server is left without the console.
TEST(ReconnectingSessionRaces, CancelAndCloseAtAnyMomentEndCleanly) {
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        auto console = std::make_unique<Reconnecting>(server);
        ASSERT_TRUE(console->SignIn()) << round;
        ASSERT_EQ(server.Control("drop alice"), "OK");
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        if (round % 2 == 0) {
            std::thread cancel([&] { console->session.Cancel(); });
            console->session.Cancel();
            cancel.join();
            // A cancel that came before the loss was heard changes nothing:
            // then the console is signed in again.
            ASSERT_TRUE(WaitUntil([&] {
                return console->listener.stopped == 1 || console->listener.reconnected == 1;
            })) << round;
        }
        console->session.Close();
        const int heard = console->listener.lost + console->listener.attempts +
                          console->listener.reconnected + console->listener.stopped;
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(console->listener.lost + console->listener.attempts +
                      console->listener.reconnected + console->listener.stopped,
                  heard);
        console.reset();
        ASSERT_TRUE(WaitUntil([&] {
            return ListOf(server.Control("sessions")) == nlohmann::json::array();
        })) << round;
    }
}

}  // namespace
}  // namespace ostiva::test
