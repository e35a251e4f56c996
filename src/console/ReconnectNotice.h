#pragma once
// What the main window's reconnection notice says, without the window: the
// window feeds it the reconnector's calls (on its own thread) and a tick
// each second, and shows its text, its reason and its two buttons.
//
//   lost, waiting  "Connection lost — reconnecting in N s"  [Reconnect now] [Cancel]
//   signing in     "Connection lost — reconnecting..."               [Cancel]
//   reconnected    "Reconnected", for a few seconds, then hidden
//   cancelled      "Connection lost — not reconnecting. File > Exit ends the console."
//   refused        "Connection lost — please sign in again." (the login dialog opens)

#include <optional>

#include "session/Prompt.h"
#include "session/Reconnector.h"
#include "util/FailureReason.h"

namespace ostiva {

class ReconnectNotice {
  public:
    static constexpr int kReconnectedShownSeconds = 3;

    enum class Mode { Hidden, Waiting, SigningIn, Reconnected, Cancelled, SignInNeeded };

    void ConnectionLost(const FailureReason& reason);
    void Reconnecting(int delayMs, const FailureReason& reason);
    void Reconnected();
    void Stopped(ReconnectStop why);

    // A second has passed: the countdown goes on (at 0 the attempt is
    // running), and "Reconnected" goes after its few seconds. True when what
    // is shown changed.
    bool Tick();

    Mode mode() const { return mode_; }
    bool visible() const { return mode_ != Mode::Hidden; }
    // "Reconnect now" is offered while waiting; Cancel while waiting or signing in.
    bool reconnectNowShown() const { return mode_ == Mode::Waiting; }
    bool cancelShown() const { return mode_ == Mode::Waiting || mode_ == Mode::SigningIn; }
    // The line to show, in the string table's terms.
    PromptMessage Text() const;
    // Why the connection or the last attempt ended, shown under the line;
    // none once reconnected.
    const std::optional<FailureReason>& Reason() const { return reason_; }

  private:
    Mode mode_ = Mode::Hidden;
    int secondsLeft_ = 0;
    std::optional<FailureReason> reason_;
};

}  // namespace ostiva
