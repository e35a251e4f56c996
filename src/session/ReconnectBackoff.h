#pragma once
// When the console tries to sign in again after its session's connection was
// lost: about 1, 2, 4, 8, ... s after the loss, each delay spread by a fifth
// either way so that consoles cut off together do not all come back in the
// same instant, and never more than 60 s apart.

namespace ostiva {

struct ReconnectBackoff {
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kMaxDelayMs = 60000;
    // The spread: a delay lies within +-20 % of its doubling step.
    static constexpr double kSpread = 0.2;

    // The wait before attempt `attempt` (1: the first after the loss).
    // `jitter` in [0, 1) picks where in the spread it falls; values outside
    // are clamped. Always within [kFirstDelayMs * 0.8, kMaxDelayMs].
    static int DelayMs(int attempt, double jitter);
};

}  // namespace ostiva
