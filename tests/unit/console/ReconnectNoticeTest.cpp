// The main window's reconnection notice, without the window: what it says
// through a loss, the countdown, an attempt, "Reconnected" and the stops.

#include <gtest/gtest.h>

#include "console/ReconnectNotice.h"
#include "session/FailureText.h"

namespace ostiva {
namespace {

// The notice text, then the reason's route text after " | " when the notice holds a reason.
std::u16string English(const ReconnectNotice& notice) {
    std::u16string text = notice.Text().EnglishText();
    if (notice.Reason()) text += u" | " + RouteFailureText(*notice.Reason(), EnglishLookup);
    return text;
}

FailureReason Closed() {
    FailureReason reason;
    reason.step = FailureStep::Session;
    reason.cause = FailureCause::ConnectionClosed;
    reason.host = "127.0.0.1";
    reason.port = 4000;
    return reason;
}

TEST(ReconnectNotice, CountsDownThenReconnectsAndHidesAfterAFewSeconds) {
    ReconnectNotice notice;
    EXPECT_FALSE(notice.visible());
    notice.ConnectionLost(Closed());
    EXPECT_TRUE(notice.cancelShown());
    EXPECT_FALSE(notice.reconnectNowShown());
    // 1900 ms is shown as "2 s", so the seconds are rounded up.
    notice.Reconnecting(1900, Closed());
    EXPECT_EQ(English(notice),
              u"Connection lost \u2014 reconnecting in 2 s | direct connection to "
              u"127.0.0.1:4000: the connection was closed")
        << std::string(English(notice).begin(), English(notice).end());
    EXPECT_TRUE(notice.reconnectNowShown());
    // Each Tick is one second of countdown: 2 becomes 1, and the next tick, from 1 to 0, starts
    // the attempt.
    EXPECT_TRUE(notice.Tick());
    EXPECT_EQ(notice.Text().argument, u"1");
    EXPECT_TRUE(notice.Tick());
    // At zero the attempt runs: no countdown, no Reconnect now.
    EXPECT_EQ(notice.mode(), ReconnectNotice::Mode::SigningIn);
    EXPECT_FALSE(notice.reconnectNowShown());
    EXPECT_TRUE(notice.cancelShown());
    // While signing in there is no countdown, so Tick returns false.
    EXPECT_FALSE(notice.Tick());

    notice.Reconnected();
    EXPECT_EQ(English(notice), u"Reconnected");
    EXPECT_FALSE(notice.cancelShown());
    // Ticks 1 up to kReconnectedShownSeconds - 1 keep "Reconnected" visible; the following tick
    // hides it and returns true. With a value of 3, two ticks keep it shown and the third hides
    // it.
    for (int i = 1; i < ReconnectNotice::kReconnectedShownSeconds; ++i) {
        EXPECT_FALSE(notice.Tick());
        EXPECT_TRUE(notice.visible());
    }
    EXPECT_TRUE(notice.Tick());
    EXPECT_FALSE(notice.visible());
}

TEST(ReconnectNotice, StopsSayWhatComesNextWithoutButtons) {
    ReconnectNotice notice;
    notice.Reconnecting(60000, Closed());
    // A delay of 60000 ms starts the countdown at "60".
    EXPECT_EQ(notice.Text().argument, u"60");
    notice.Stopped(ReconnectStop::Cancelled);
    EXPECT_EQ(notice.Text().EnglishText(),
              u"Connection lost \u2014 not reconnecting. File > Exit ends the console.");
    EXPECT_FALSE(notice.cancelShown());
    EXPECT_FALSE(notice.reconnectNowShown());
    EXPECT_FALSE(notice.Tick());
    // Stops may follow one another; each replaces the mode and text set by the previous one.
    notice.Stopped(ReconnectStop::LoginRefused);
    EXPECT_EQ(notice.mode(), ReconnectNotice::Mode::SignInNeeded);
    notice.Stopped(ReconnectStop::NoPassword);
    EXPECT_EQ(notice.Text().EnglishText(), u"Connection lost \u2014 please sign in again.");
}

}  // namespace
}  // namespace ostiva
