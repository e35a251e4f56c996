// Which code status changes the desktop hears of, and the words.

#include <gtest/gtest.h>

#include "console/StatusNotices.h"
#include "util/StringTable.h"

namespace ostiva {
namespace {

// Entry builds the state a code was in before the change, always with code 123045, which the
// notices show as "123-45". The company defaults to empty so a test can check that a given company
// is carried over unchanged.
AccessCode Entry(AccessCodeState state, std::u16string company = {}) {
    AccessCode entry;
    entry.code = 123045;
    entry.state = static_cast<uint16_t>(state);
    entry.company = std::move(company);
    return entry;
}

// S gives a state as the raw uint16_t that NoticeForStatus takes as the new status, so a test can
// also pass a value outside the enum, such as 7.
uint16_t S(AccessCodeState state) {
    return static_cast<uint16_t>(state);
}

// Ready, Connected and Ended each give a notice carrying the code and the company, and each has
// its own summary text.
TEST(StatusNotices, ReadyConnectedAndEndedAreNewsEachOnceInTheirOwnWords) {
    auto ready = NoticeForStatus(Entry(AccessCodeState::Waiting), S(AccessCodeState::Ready));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->code, 123045);
    EXPECT_EQ(FormatMessageText(ready->summary.id, ready->summary.argument),
              u"Code 123-45 is ready");
    EXPECT_TRUE(ready->company.empty());

    auto connected =
        NoticeForStatus(Entry(AccessCodeState::Ready, u"Globex"), S(AccessCodeState::Connected));
    ASSERT_TRUE(connected);
    EXPECT_EQ(FormatMessageText(connected->summary.id, connected->summary.argument),
              u"Code 123-45 is connected");
    EXPECT_EQ(connected->company, u"Globex");

    auto ended = NoticeForStatus(Entry(AccessCodeState::Connected), S(AccessCodeState::Ended));
    ASSERT_TRUE(ended);
    EXPECT_EQ(FormatMessageText(ended->summary.id, ended->summary.argument),
              u"Code 123-45 has ended");
    // A Ready straight after an end (the customer came back) is news again.
    EXPECT_TRUE(NoticeForStatus(Entry(AccessCodeState::Ended), S(AccessCodeState::Ready)));
}

// The same state before and after gives no notice for each of the four states. A move back to
// Waiting gives none either, and neither does a raw status with no matching state.
TEST(StatusNotices, NoChangeWaitingAndUnknownStatesAreNoNews) {
    for (AccessCodeState state : {AccessCodeState::Ready, AccessCodeState::Connected,
                                  AccessCodeState::Ended, AccessCodeState::Waiting}) {
        EXPECT_FALSE(NoticeForStatus(Entry(state), S(state)));
    }
    EXPECT_FALSE(NoticeForStatus(Entry(AccessCodeState::Ready), S(AccessCodeState::Waiting)));
    EXPECT_FALSE(NoticeForStatus(Entry(AccessCodeState::Ready), 7));
}

}  // namespace
}  // namespace ostiva
