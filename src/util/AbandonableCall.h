#pragma once
// A blocking call that cannot be interrupted (a name lookup, an exchange
// with a Kerberos KDC) run on a detached thread of its own while the caller
// waits for it within a time limit and a cancel flag. A caller that stops
// waiting goes on at once; the call ends whenever it ends and its result is
// dropped. So whatever the call uses must belong to the call itself
// (captured by value, or shared), never to the caller.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace ostiva {

enum class CallWait { Done, TimedOut, Cancelled };

// How often a waiting caller looks at its cancel flag.
inline constexpr std::chrono::milliseconds kCallCancelPoll{20};

// Runs `call` (returning a Result, never throwing) and waits for it: at
// most `timeoutMs` (negative: no limit), and no longer than `cancelled`
// (when given) stays false. Done puts the call's result in `*result`.
template <class Result, class Call>
CallWait RunAbandonable(Call call, int timeoutMs, const std::atomic<bool>* cancelled,
                        Result* result) {
    struct Shared {
        std::mutex lock;
        std::condition_variable finished;
        std::optional<Result> result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)]() mutable {
        Result value = call();
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->result = std::move(value);
        shared->finished.notify_all();
    }).detach();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(shared->lock);
    while (!shared->result) {
        if (cancelled && cancelled->load()) return CallWait::Cancelled;
        Clock::duration wait = kCallCancelPoll;
        if (timeoutMs >= 0) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return CallWait::TimedOut;
            if (!cancelled || deadline - now < wait) wait = deadline - now;
        } else if (!cancelled) {
            wait = std::chrono::hours(1);
        }
        shared->finished.wait_for(guard, wait);
    }
    *result = std::move(*shared->result);
    return CallWait::Done;
}

}  // namespace ostiva
