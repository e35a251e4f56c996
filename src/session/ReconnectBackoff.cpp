#include "session/ReconnectBackoff.h"

#include <algorithm>

namespace ostiva {

int ReconnectBackoff::DelayMs(int attempt, double jitter) {
    // The doubling stops long before it could overflow: 2^6 s already passes the cap.
    const int doublings = std::clamp(attempt - 1, 0, 16);
    const double step = static_cast<double>(kFirstDelayMs) * static_cast<double>(1 << doublings);
    const double spread = 1.0 - kSpread + 2.0 * kSpread * std::clamp(jitter, 0.0, 1.0);
    const double delay = std::min(step * spread, static_cast<double>(kMaxDelayMs));
    return static_cast<int>(delay);
}

}  // namespace ostiva
