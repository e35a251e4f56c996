// The reconnection's schedule and its races, without a server: a clock the
// test moves (a whole backoff runs without waiting for it) and scripted
// sign-in attempts that can be held open while Cancel, Reconnect now, a
// second loss or Close come in from other threads.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/ReconnectBackoff.h"
#include "session/ReconnectClock.h"
#include "session/Reconnector.h"

namespace ostiva {
namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

FailureReason Reason(FailureCause cause, FailureStep step = FailureStep::Session) {
    FailureReason reason;
    reason.step = step;
    reason.cause = cause;
    reason.host = "127.0.0.1";
    reason.port = 1;
    return reason;
}

// Time moves only when the reconnector waits: by default it jumps to the
// wait's end at once; held, it stands still until the test lets it go, so
// the reconnector stays in its wait.
class TestClock final : public ReconnectClock {
  public:
    TimePoint Now() override {
        std::lock_guard<std::mutex> guard(lock_);
        return now_;
    }
    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++waits_;
            if (!held_) {
                if (deadline > now_) now_ = deadline;
                return;
            }
        }
        // Held: a short real wait, so that a notification ends it and the
        // reconnector checks again.
        wake.wait_for(lock, 2ms);
    }
    double Jitter() override { return jitter_; }

    void Hold(bool held) {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = held;
    }
    int Waits() {
        std::lock_guard<std::mutex> guard(lock_);
        return waits_;
    }
    std::chrono::milliseconds Elapsed() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
    }

    double jitter_ = 0.5;

  private:
    std::mutex lock_;
    TimePoint now_{};
    bool held_ = false;
    int waits_ = 0;
};

// Sign-in attempts from a script; an attempt can be held open until the
// test releases it or CancelSignIn ends it. Counts how many run at once.
class ScriptedAttempts final : public ReconnectAttempts {
  public:
    void DropSession() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++drops_;
    }
    SignInOutcome SignIn(const std::atomic<bool>& cancelled) override {
        std::unique_lock<std::mutex> lock(lock_);
        ++inFlight_;
        if (inFlight_ > maxInFlight_) maxInFlight_ = inFlight_;
        ++signIns_;
        SignInOutcome outcome;
        if (!script_.empty()) {
            outcome = script_.front();
            script_.pop_front();
        } else {
            outcome.kind = fallback_;
        }
        if (hold_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !hold_ || cancelledByCall_ || cancelled.load(); });
            holding_ = false;
            if ((cancelledByCall_ || cancelled.load()) && !succeedDespiteCancel_) {
                outcome.kind = SignInOutcome::Kind::Cancelled;
            }
            cancelledByCall_ = false;
        }
        --inFlight_;
        return outcome;
    }
    void CancelSignIn() override {
        std::lock_guard<std::mutex> guard(lock_);
        if (holding_) cancelledByCall_ = true;
        changed_.notify_all();
    }

    void Script(SignInOutcome::Kind kind, FailureCause cause = FailureCause::Refused) {
        std::lock_guard<std::mutex> guard(lock_);
        SignInOutcome outcome;
        outcome.kind = kind;
        outcome.reason = Reason(cause, FailureStep::Connect);
        if (kind == SignInOutcome::Kind::Refused) {
            outcome.failure.reason = LoginFailureReason::WrongCredentials;
        }
        script_.push_back(outcome);
    }
    void Hold(bool hold) {
        std::lock_guard<std::mutex> guard(lock_);
        hold_ = hold;
        changed_.notify_all();
    }
    bool Holding() {
        std::lock_guard<std::mutex> guard(lock_);
        return holding_;
    }
    void SucceedDespiteCancel() {
        std::lock_guard<std::mutex> guard(lock_);
        succeedDespiteCancel_ = true;
    }
    int SignIns() {
        std::lock_guard<std::mutex> guard(lock_);
        return signIns_;
    }
    int Drops() {
        std::lock_guard<std::mutex> guard(lock_);
        return drops_;
    }
    int MaxInFlight() {
        std::lock_guard<std::mutex> guard(lock_);
        return maxInFlight_;
    }

    SignInOutcome::Kind fallback_ = SignInOutcome::Kind::SignedIn;

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SignInOutcome> script_;
    bool hold_ = false, holding_ = false, cancelledByCall_ = false;
    bool succeedDespiteCancel_ = false;
    int signIns_ = 0, drops_ = 0, inFlight_ = 0, maxInFlight_ = 0;
};

// What the listener heard, one line per call: "lost session/connection_closed",
// "reconnecting 2 2000 connect/refused", "reconnected", "stopped cancelled".
class RecordingListener final : public ReconnectListener {
  public:
    void OnConnectionLost(const FailureReason& reason) override { Add("lost " + Words(reason)); }
    void OnReconnecting(int attempt, int delayMs, const FailureReason& reason) override {
        Add("reconnecting " + std::to_string(attempt) + " " + std::to_string(delayMs) + " " +
            Words(reason));
    }
    void OnReconnected(const ConsoleAccount&) override { Add("reconnected"); }
    void OnReconnectStopped(ReconnectStop why, const LoginFailure&) override {
        Add(std::string("stopped ") + ReconnectStopName(why));
    }

    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    bool WaitFor(const std::string& event, int timeoutMs = 5000) {
        return WaitUntil(
            [&] {
                for (const std::string& e : Events())
                    if (e == event) return true;
                return false;
            },
            timeoutMs);
    }
    size_t Count(const std::string& prefix) {
        size_t n = 0;
        for (const std::string& e : Events())
            if (e.rfind(prefix, 0) == 0) ++n;
        return n;
    }

  private:
    static std::string Words(const FailureReason& reason) {
        return std::string(FailureStepId(reason.step)) + "/" + FailureCauseId(reason.cause);
    }
    void Add(std::string event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(std::move(event));
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

// ---- the schedule, single-threaded ----

TEST(ReconnectBackoff, DoublesFromOneSecondWithinItsSpreadAndStopsAtSixty) {
    // The middle of the spread is the plain doubling.
    std::vector<int> middle;
    for (int attempt = 1; attempt <= 9; ++attempt)
        middle.push_back(ReconnectBackoff::DelayMs(attempt, 0.5));
    EXPECT_EQ(middle,
              (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    for (int attempt = 1; attempt <= 40; ++attempt) {
        for (double jitter : {-1.0, 0.0, 0.25, 0.999, 2.0}) {
            const int delay = ReconnectBackoff::DelayMs(attempt, jitter);
            EXPECT_GE(delay, 800) << attempt << " " << jitter;
            EXPECT_LE(delay, ReconnectBackoff::kMaxDelayMs) << attempt << " " << jitter;
        }
    }
    // The spread: a fifth either way of the step.
    EXPECT_EQ(ReconnectBackoff::DelayMs(3, 0.0), 3200);
    EXPECT_EQ(ReconnectBackoff::DelayMs(3, 1.0), 4800);
    // A huge attempt number neither overflows nor passes the cap.
    EXPECT_EQ(ReconnectBackoff::DelayMs(1 << 30, 0.0), 60000);
}

// ---- the reconnector's thread against the test's ----

class ReconnectorThread : public ::testing::Test {
  protected:
    TestClock clock;
    ScriptedAttempts attempts;
    RecordingListener listener;
    Reconnector reconnector{attempts, listener, clock};
};

TEST_F(ReconnectorThread, FailedAttemptsWaitLongerEachTimeAndCarryTheirReason) {
    for (int i = 0; i < 8; ++i) attempts.Script(SignInOutcome::Kind::Failed);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(listener.WaitFor("reconnected"));
    EXPECT_EQ(listener.Events(), (std::vector<std::string>{
                                     "lost session/connection_closed",
                                     "reconnecting 1 1000 session/connection_closed",
                                     "reconnecting 2 2000 connect/refused",
                                     "reconnecting 3 4000 connect/refused",
                                     "reconnecting 4 8000 connect/refused",
                                     "reconnecting 5 16000 connect/refused",
                                     "reconnecting 6 32000 connect/refused",
                                     "reconnecting 7 60000 connect/refused",
                                     "reconnecting 8 60000 connect/refused",
                                     "reconnecting 9 60000 connect/refused",
                                     "reconnected",
                                 }));
    // Every wait was waited in full, and no longer.
    EXPECT_EQ(clock.Elapsed(), 243000ms);
    EXPECT_EQ(attempts.SignIns(), 9);
    EXPECT_EQ(attempts.Drops(), 1);  // the lost session, before the first wait
    EXPECT_EQ(reconnector.GetState(), Reconnector::State::Connected);

    // Signed in again, the next loss starts over at one second.
    reconnector.ConnectionLost(Reason(FailureCause::SendFailed));
    ASSERT_TRUE(WaitUntil([&] { return listener.Count("reconnected") == 2; }));
    EXPECT_EQ(listener.Events()[12], "reconnecting 1 1000 session/send_failed");
}

TEST_F(ReconnectorThread, RefusedLoginOrNoPasswordStopsAndLaterLossesAreIgnored) {
    attempts.Script(SignInOutcome::Kind::Failed);
    attempts.Script(SignInOutcome::Kind::Refused);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(listener.WaitFor("stopped login_refused"));
    EXPECT_EQ(attempts.SignIns(), 2);
    EXPECT_EQ(reconnector.GetState(), Reconnector::State::Stopped);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(attempts.SignIns(), 2);
    EXPECT_EQ(listener.Count("lost"), 1u);

    // The login dialog signed in again: the next loss reconnects, and
    // without a password it stops at once.
    reconnector.Resume();
    attempts.Script(SignInOutcome::Kind::NoPassword);
    reconnector.ConnectionLost(Reason(FailureCause::TimedOut));
    ASSERT_TRUE(listener.WaitFor("stopped no_password"));
    EXPECT_EQ(attempts.SignIns(), 3);
}

TEST_F(ReconnectorThread, SignedInElsewhereNeverReconnects) {
    reconnector.Forbid();
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    std::this_thread::sleep_for(20ms);
    reconnector.Resume();
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(listener.Events().empty());
    EXPECT_EQ(attempts.SignIns(), 0);
}

TEST_F(ReconnectorThread, ReconnectNowTwiceDuringTheWaitStartsOneAttemptAtOnce) {
    clock.Hold(true);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return clock.Waits() > 0; }));
    attempts.Hold(true);
    std::thread first([&] { reconnector.ReconnectNow(); });
    std::thread second([&] { reconnector.ReconnectNow(); });
    first.join();
    second.join();
    ASSERT_TRUE(WaitUntil([&] { return attempts.Holding(); }));
    reconnector.ReconnectNow();  // while signing in: nothing
    attempts.Hold(false);
    ASSERT_TRUE(listener.WaitFor("reconnected"));
    EXPECT_EQ(attempts.SignIns(), 1);
    EXPECT_EQ(clock.Elapsed(), 0ms);  // the second's wait was not waited
}

TEST_F(ReconnectorThread, CancelDuringTheWaitStopsWithoutAnAttempt) {
    clock.Hold(true);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return clock.Waits() > 0; }));
    reconnector.Cancel();
    ASSERT_TRUE(listener.WaitFor("stopped cancelled"));
    EXPECT_EQ(attempts.SignIns(), 0);
    reconnector.ReconnectNow();  // stopped: nothing
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(attempts.SignIns(), 0);
}

TEST_F(ReconnectorThread, CancelDuringASignInEndsItAndALateSuccessIsLetGo) {
    attempts.Hold(true);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return attempts.Holding(); }));
    reconnector.Cancel();
    ASSERT_TRUE(listener.WaitFor("stopped cancelled"));
    EXPECT_EQ(listener.Count("reconnected"), 0u);

    // A sign-in that succeeds although it was cancelled: its session goes.
    reconnector.Resume();
    attempts.SucceedDespiteCancel();
    const int dropsBefore = attempts.Drops();
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return attempts.Holding(); }));
    reconnector.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return listener.Count("stopped cancelled") == 2; }));
    EXPECT_EQ(listener.Count("reconnected"), 0u);
    EXPECT_EQ(attempts.Drops(), dropsBefore + 2);  // the lost session and the late one
}

TEST_F(ReconnectorThread, ALossOfTheNewSessionDuringItsSignInIsHandledAfterIt) {
    attempts.Hold(true);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return attempts.Holding(); }));
    // The new session's loop reports its loss before SignIn has returned.
    reconnector.ConnectionLost(Reason(FailureCause::TimedOut));
    reconnector.ConnectionLost(Reason(FailureCause::SendFailed));  // one is enough
    attempts.Hold(false);
    ASSERT_TRUE(WaitUntil([&] { return listener.Count("reconnected") == 2; }));
    const auto events = listener.Events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[2], "reconnected");
    EXPECT_EQ(events[3], "lost session/timed_out");
    EXPECT_EQ(listener.Count("lost"), 2u);
}

TEST_F(ReconnectorThread, CloseEndsAWaitOrASignInAndNothingIsHeardAfterIt) {
    attempts.Hold(true);
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    ASSERT_TRUE(WaitUntil([&] { return attempts.Holding(); }));
    reconnector.Close();
    const size_t heard = listener.Events().size();
    reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    reconnector.ReconnectNow();
    reconnector.Cancel();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(listener.Events().size(), heard);
    EXPECT_EQ(attempts.MaxInFlight(), 1);
}

// Losses, Reconnect now, Cancel and Resume from several threads while the
// reconnector cycles: never two sign-ins at once, every cycle ends in one
// reconnected or one stop, and Close ends it all.
TEST(ReconnectorRaces, ManyThreadsNeverStartTwoSignIns) {
    TestClock clock;
    ScriptedAttempts attempts;
    RecordingListener listener;
    attempts.fallback_ = SignInOutcome::Kind::Failed;
    Reconnector reconnector(attempts, listener, clock);
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (running) reconnector.ConnectionLost(Reason(FailureCause::ConnectionClosed));
    });
    threads.emplace_back([&] {
        while (running) reconnector.ReconnectNow();
    });
    threads.emplace_back([&] {
        for (int i = 0; running; ++i) {
            if (i % 50 == 0) reconnector.Cancel();
            reconnector.Resume();
            std::this_thread::yield();
        }
    });
    // Enough cycles (a loss, attempts, a cancel) and attempts to have raced.
    ASSERT_TRUE(
        WaitUntil([&] { return listener.Count("lost") >= 20 && attempts.SignIns() > 100; }, 20000));
    running = false;
    for (std::thread& thread : threads) thread.join();
    reconnector.Close();
    EXPECT_EQ(attempts.MaxInFlight(), 1);
    // Attempts here always fail, so a cycle ends only by Cancel: a new loss
    // is heard only after the previous cycle's stop, and every stop ends one.
    const auto events = listener.Events();
    EXPECT_GT(listener.Count("lost"), 1u);
    for (size_t i = 1; i < events.size(); ++i) {
        if (events[i].rfind("lost", 0) == 0) {
            EXPECT_EQ(events[i - 1], "stopped cancelled") << i;
        }
    }
    EXPECT_LE(listener.Count("stopped"), listener.Count("lost"));
}

}  // namespace
}  // namespace ostiva
