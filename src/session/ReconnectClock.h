#pragma once
// The time a Reconnector waits by: the system's steady clock in the console,
// a clock the test moves by hand in the tests, so that a whole backoff
// sequence is checked without waiting for it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

namespace ostiva {

class ReconnectClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ReconnectClock() = default;
    virtual TimePoint Now() = 0;
    // Blocks on `wake` (its mutex held through `lock`) until `deadline` has
    // come or `wake` is notified; may return early, the caller checks.
    virtual void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           TimePoint deadline) = 0;
    // A number in [0, 1) for the spread of the next delay.
    virtual double Jitter() = 0;
};

class SystemReconnectClock final : public ReconnectClock {
  public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline) override {
        wake.wait_until(lock, deadline);
    }
    // Called only on the reconnector's thread.
    double Jitter() override { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

  private:
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace ostiva
