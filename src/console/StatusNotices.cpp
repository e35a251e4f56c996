/*
 * Builds the desktop notice for one access code's state change, choosing the summary string by the
 * new state and formatting the code as its argument.
 */
#include "console/StatusNotices.h"

#include "console/ConsoleLogic.h"

namespace ostiva {

std::optional<StatusNotice> NoticeForStatus(const AccessCode& entry, uint16_t newState) {
    // This check comes first, so a repeat of any state, known or not, yields nothing.
    if (entry.state == newState) return std::nullopt;
    StatusNotice notice;
    notice.code = entry.code;
    notice.state = static_cast<AccessCodeState>(newState);
    switch (notice.state) {
        case AccessCodeState::Ready:
            notice.summary.id = StringId::NoticeReady;
            break;
        case AccessCodeState::Connected:
            notice.summary.id = StringId::NoticeConnected;
            break;
        case AccessCodeState::Ended:
            notice.summary.id = StringId::NoticeEnded;
            break;
        default:
            return std::nullopt;
    }
    notice.summary.argument = ConsoleLogic::FormatCodeText(entry.code);
    notice.company = entry.company;
    return notice;
}

}  // namespace ostiva
