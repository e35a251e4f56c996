#pragma once
// Which changes of a code's status the desktop is told about, and in which
// words: a code that becomes Ready, Connected or Ended (a repeated status of
// the same state is no news). The window sends the notice only while it is
// not the active window and "helper"/"notify" is not 0.

#include <cstdint>
#include <optional>
#include <string>

#include "session/AccessCode.h"
#include "session/Prompt.h"

namespace ostiva {

struct StatusNotice {
    int32_t code = 0;
    AccessCodeState state = AccessCodeState::Waiting;
    // "Code 123-45 is ready" and its kin, worded in the user's language.
    PromptMessage summary;
    // The customer's company once the technician has typed it; else empty.
    std::u16string company;
};

// The notice for an entry whose state goes from `entry.state` to `newState`;
// none for Waiting, an unknown state or no change.
std::optional<StatusNotice> NoticeForStatus(const AccessCode& entry, uint16_t newState);

}  // namespace ostiva
