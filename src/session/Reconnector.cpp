/*
 * Runs the reconnection state machine on a thread of its own. ConnectionLost, ReconnectNow,
 * Cancel, Forbid, Resume and Close only set flags under lock_ and notify wake_. Run sleeps until a
 * loss or Close, then Reconnect drops the old session and alternates backoff waits with sign-ins
 * until it is signed in, stopped or closing. Every listener and attempts_ call runs with the lock
 * released through Unlocked, so the flags are read again after each call returns.
 */
#include "session/Reconnector.h"

#include "session/ReconnectBackoff.h"
#include "session/ReconnectClock.h"

namespace ostiva {

// thread_ is declared last, so every member Run reads is initialized before the thread starts.
Reconnector::Reconnector(ReconnectAttempts& attempts, ReconnectListener& listener,
                         ReconnectClock& clock)
    : attempts_(attempts), listener_(listener), clock_(clock), thread_([this] { Run(); }) {}

Reconnector::~Reconnector() {
    Close();
}

void Reconnector::ConnectionLost(const FailureReason& reason) {
    std::lock_guard<std::mutex> guard(lock_);
    if (closing_ || forbidden_) return;
    if (state_ == State::Connected) {
        state_ = State::Lost;
        lossReason_ = reason;
        wake_.notify_all();
    } else if (state_ == State::SigningIn && !pendingLoss_) {
        // Only the new session's loop can report now: the old one was
        // stopped before the first wait.
        pendingLoss_ = true;
        pendingLossReason_ = reason;
    }
}

void Reconnector::ReconnectNow() {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ != State::Waiting) return;
    nowRequested_ = true;
    wake_.notify_all();
}

void Reconnector::Cancel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (state_ == State::Connected || state_ == State::Stopped) return;
        cancelRequested_ = true;
        signInCancelled_.store(true);
        wake_.notify_all();
    }
    // This reaches a sign-in already running; one that has not started yet sees signInCancelled_
    // instead.
    attempts_.CancelSignIn();
}

void Reconnector::Forbid() {
    bool signingIn;
    {
        std::lock_guard<std::mutex> guard(lock_);
        forbidden_ = true;
        signingIn = state_ == State::SigningIn;
        signInCancelled_.store(true);
        wake_.notify_all();
    }
    if (signingIn) attempts_.CancelSignIn();
}

void Reconnector::Resume() {
    std::lock_guard<std::mutex> guard(lock_);
    // Only Stopped goes back to Connected; a reconnection in progress is left alone.
    if (state_ == State::Stopped && !forbidden_ && !closing_) state_ = State::Connected;
}

void Reconnector::Close() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
        signInCancelled_.store(true);
        wake_.notify_all();
    }
    attempts_.CancelSignIn();
    // Joining its own thread would throw, so a Close from the reconnector's thread returns without
    // waiting.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

Reconnector::State Reconnector::GetState() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

void Reconnector::Run() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        // The predicate guards against spurious wakeups; Connected, Waiting and Stopped keep the
        // thread asleep.
        wake_.wait(lock, [this] { return closing_ || state_ == State::Lost; });
        if (closing_) return;
        // A loss already recorded before Forbid becomes Stopped without any listener call.
        if (forbidden_) {
            state_ = State::Stopped;
            continue;
        }
        if (!Reconnect(lock)) return;
    }
}

bool Reconnector::Reconnect(std::unique_lock<std::mutex>& lock) {
    // This local copy is replaced by each failed attempt's reason for the next OnReconnecting,
    // while lossReason_ is left unchanged.
    FailureReason reason = lossReason_;
    // A Cancel left over from before this loss no longer counts.
    cancelRequested_ = false;
    Unlocked(lock, [&] {
        listener_.OnConnectionLost(reason);
        attempts_.DropSession();
    });
    for (int attempt = 1;; ++attempt) {
        if (closing_) return false;
        if (forbidden_) {
            state_ = State::Stopped;
            return true;
        }
        if (cancelRequested_) {
            Stop(lock, ReconnectStop::Cancelled, LoginFailure{});
            return !closing_;
        }

        // The wait.
        const int delayMs = ReconnectBackoff::DelayMs(attempt, clock_.Jitter());
        state_ = State::Waiting;
        nowRequested_ = false;
        Unlocked(lock, [&] { listener_.OnReconnecting(attempt, delayMs, reason); });
        const ReconnectClock::TimePoint deadline =
            clock_.Now() + std::chrono::milliseconds(delayMs);
        // WaitUntil may return early, and a notify that changed none of these flags waits again.
        while (!closing_ && !cancelRequested_ && !forbidden_ && !nowRequested_ &&
               clock_.Now() < deadline) {
            clock_.WaitUntil(wake_, lock, deadline);
        }
        // The checks at the top of the loop handle each of these flags.
        if (closing_ || cancelRequested_ || forbidden_) continue;

        // The attempt.
        state_ = State::SigningIn;
        pendingLoss_ = false;
        // The flag is cleared only here, under the lock, so a cancel that arrives after this point
        // reaches the new attempt.
        signInCancelled_.store(false);
        SignInOutcome outcome;
        Unlocked(lock, [&] { outcome = attempts_.SignIn(signInCancelled_); });
        if (closing_ || cancelRequested_ || forbidden_) {
            // A session made after all is let go: after Cancel nothing signs in.
            if (outcome.kind == SignInOutcome::Kind::SignedIn && !forbidden_) {
                Unlocked(lock, [&] { attempts_.DropSession(); });
            }
            continue;
        }
        switch (outcome.kind) {
            case SignInOutcome::Kind::SignedIn:
                state_ = State::Connected;
                if (pendingLoss_) {
                    // The new session was lost before its sign-in returned.
                    state_ = State::Lost;
                    lossReason_ = pendingLossReason_;
                    pendingLoss_ = false;
                }
                Unlocked(lock, [&] { listener_.OnReconnected(outcome.account); });
                return true;
            case SignInOutcome::Kind::Refused:
                Stop(lock, ReconnectStop::LoginRefused, outcome.failure);
                return true;
            case SignInOutcome::Kind::NoPassword:
                Stop(lock, ReconnectStop::NoPassword, outcome.failure);
                return true;
            case SignInOutcome::Kind::Cancelled:
            case SignInOutcome::Kind::Failed:
                reason = outcome.reason;
                break;
        }
    }
}

void Reconnector::Stop(std::unique_lock<std::mutex>& lock, ReconnectStop why,
                       const LoginFailure& failure) {
    state_ = State::Stopped;
    Unlocked(lock, [&] { listener_.OnReconnectStopped(why, failure); });
}

// Each stop has a fixed lowercase name; a value outside the enum gives "unknown".
const char* ReconnectStopName(ReconnectStop why) {
    switch (why) {
        case ReconnectStop::LoginRefused:
            return "login_refused";
        case ReconnectStop::NoPassword:
            return "no_password";
        case ReconnectStop::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

}  // namespace ostiva
