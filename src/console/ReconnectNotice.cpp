/*
 * Turns the reconnector's four calls and a one-second tick into one display mode, a seconds count
 * and the last failure reason, which Text and the header's accessors read. ConnectionLost and
 * Reconnecting set the reason, Reconnected clears it and starts its own countdown, and Stopped
 * changes only the mode.
 */
#include "console/ReconnectNotice.h"

#include "util/Format.h"

namespace ostiva {

void ReconnectNotice::ConnectionLost(const FailureReason& reason) {
    // The first wait follows at once; until then the attempt is "on its way".
    mode_ = Mode::SigningIn;
    reason_ = reason;
}

void ReconnectNotice::Reconnecting(int delayMs, const FailureReason& reason) {
    mode_ = Mode::Waiting;
    // Whole seconds, rounded up: "in 0 s" would claim the attempt runs already.
    secondsLeft_ = delayMs <= 0 ? 0 : (delayMs + 999) / 1000;
    reason_ = reason;
}

void ReconnectNotice::Reconnected() {
    mode_ = Mode::Reconnected;
    secondsLeft_ = kReconnectedShownSeconds;
    reason_.reset();
}

void ReconnectNotice::Stopped(ReconnectStop why) {
    mode_ = why == ReconnectStop::Cancelled ? Mode::Cancelled : Mode::SignInNeeded;
}

bool ReconnectNotice::Tick() {
    switch (mode_) {
        case Mode::Waiting:
            if (--secondsLeft_ <= 0) mode_ = Mode::SigningIn;
            return true;
        case Mode::Reconnected:
            // With 3 seconds, the first two ticks only count down and report no change. The third
            // hides the notice and reports true.
            if (--secondsLeft_ <= 0) {
                mode_ = Mode::Hidden;
                return true;
            }
            return false;
        default:
            return false;
    }
}

PromptMessage ReconnectNotice::Text() const {
    switch (mode_) {
        case Mode::Waiting:
            return {StringId::ReconnectingIn, FormatWide(u"%d", {secondsLeft_})};
        case Mode::SigningIn:
            return {StringId::ReconnectingNow, {}};
        case Mode::Reconnected:
            return {StringId::Reconnected, {}};
        case Mode::Cancelled:
            return {StringId::ReconnectCancelled, {}};
        case Mode::SignInNeeded:
            return {StringId::ReconnectSignInAgain, {}};
        case Mode::Hidden:
            break;
    }
    return {StringId::PlainText, {}};
}

}  // namespace ostiva
