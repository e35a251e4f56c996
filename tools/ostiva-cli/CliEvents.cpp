/*
 * Builds the ordered JSON events that ostiva-cli reports, converting the console's UTF-16 texts to
 * UTF-8 and its enum values to fixed names, and writes each event as one line to a file
 * descriptor. The builders only construct values. EventLine serialises an event, and
 * EventWriter::Write sends its bytes under a lock so that lines from different threads never
 * interleave. Write remembers a failure, so every later write returns false at once. Login
 * failures, lost connections and reconnection attempts all use RouteFailureFields to describe a
 * route's reason.
 */
#include "CliEvents.h"

#include <unistd.h>

#include <cerrno>

#include "console/ConsoleLogic.h"
#include "session/OsCode.h"
#include "util/Utf.h"

namespace ostiva::cli {

namespace {

std::string Text(std::u16string_view text) {
    // Every UTF-16 field passes through here, so events carry only UTF-8 strings.
    return ToUtf8(text);
}

}  // namespace

const char* LoginReasonName(LoginFailureReason reason) {
    switch (reason) {
        case LoginFailureReason::WrongCredentials:
            return "wrong_credentials";
        case LoginFailureReason::Expired:
            return "expired";
        case LoginFailureReason::ForceRejected:
            return "force_rejected";
        case LoginFailureReason::Declined:
            return "declined";
        default:
            // Any other reason becomes "error", so a script only ever sees one of five names.
            return "error";  // too long, cancelled, no connection, system errors
    }
}

Event LoginSucceededEvent(const ConsoleAccount& account) {
    return Event{{"event", "login"},
                 {"ok", true},
                 {"expiry", Text(account.expiryDate)},
                 {"company", Text(account.companyName)},
                 {"name", Text(account.helperName)},
                 {"customer_url", Text(account.customerUrl)},
                 {"link1", Text(account.linkUrl1)},
                 {"link2", Text(account.linkUrl2)},
                 {"today", account.todayConnections}};
}

Event LoginFailedEvent(const LoginFailure& failure) {
    std::string message;
    // A message from the server takes precedence over the built-in texts, and its English text is
    // the one used.
    if (failure.message) {
        message = Text(failure.message->EnglishText());
    } else if (failure.reason == LoginFailureReason::Declined) {
        message = "The helper ID is signed in elsewhere; sign in with --force to take over.";
    } else if (failure.reason == LoginFailureReason::ForceRejected) {
        message = "The server refused the forced login.";
    } else {
        message = "The login did not succeed.";
    }
    Event event{{"event", "login"},
                {"ok", false},
                {"reason", LoginReasonName(failure.reason)},
                {"message", message}};
    // The key is left out entirely when there are no routes, rather than written as an empty
    // array.
    if (!failure.routes.empty()) {
        Event routes = Event::array();
        for (const FailureReason& route : failure.routes)
            routes.push_back(RouteFailureFields(route));
        event["routes"] = std::move(routes);
    }
    return event;
}

Event RouteFailureFields(const FailureReason& reason) {
    Event fields{{"route", RouteKindId(reason.route)},
                 {"step", FailureStepId(reason.step)},
                 {"cause", FailureCauseId(reason.cause)},
                 {"host", reason.host},
                 {"port", reason.port}};
    // A zero status and an empty detail are omitted: a status of 407 gives "status":407, while 0
    // adds no key.
    if (reason.status != 0) fields["status"] = reason.status;
    if (!reason.detail.empty()) fields["detail"] = reason.detail;
    return fields;
}

Event CodeCreatedEvent(int32_t code) {
    return Event{{"event", "code_created"},
                 {"code", code},
                 {"text", Text(ConsoleLogic::FormatCodeText(code))}};
}

std::string StateName(uint16_t state) {
    // Any number is cast, so values outside the four states fall through the switch and are
    // written as their decimal digits: 7 gives "7".
    switch (static_cast<AccessCodeState>(state)) {
        case AccessCodeState::Waiting:
            return "Waiting";
        case AccessCodeState::Ready:
            return "Ready";
        case AccessCodeState::Connected:
            return "Connected";
        case AccessCodeState::Ended:
            return "Ended";
    }
    return std::to_string(state);
}

Event StatusEvent(const AccessCode& entry, std::u16string_view timeText, int32_t today) {
    return Event{{"event", "status"},
                 {"code", entry.code},
                 {"state", StateName(entry.state)},
                 {"connection", entry.connectionNumber},
                 {"address1", Text(entry.firstAddress)},
                 {"address2", Text(entry.secondAddress)},
                 {"time", Text(timeText)},
                 {"os", Text(OsCodeName(entry.osCode))},
                 {"today", today}};
}

Event ViewerEvent(int32_t code, const std::vector<std::string>& argv) {
    return Event{{"event", "viewer"}, {"code", code}, {"argv", argv}};
}

Event LimitEvent() {
    return Event{{"event", "limit"}};
}

Event ErrorEvent(std::string_view message) {
    return Event{{"event", "error"}, {"message", std::string(message)}};
}

Event SignedInElsewhereEvent() {
    return Event{{"event", "signed_in_elsewhere"}};
}

Event ConnectionLostEvent() {
    return Event{{"event", "connection_lost"}};
}

// ---- reconnection ----

Event ConnectionLostEvent(const FailureReason& reason) {
    return Event{{"event", "connection_lost"}, {"reason", RouteFailureFields(reason)}};
}

Event ReconnectingEvent(int attempt, int delayMs, const FailureReason& reason) {
    return Event{{"event", "reconnecting"},
                 {"attempt", attempt},
                 {"in_ms", delayMs},
                 {"reason", RouteFailureFields(reason)}};
}

Event ReconnectedEvent(const ConsoleAccount& account) {
    return Event{{"event", "reconnected"}, {"today", account.todayConnections}};
}

std::string EventLine(const Event& event) {
    // An indent of -1 gives compact output with no line breaks, and ensure_ascii false keeps UTF-8
    // as it is. The replace handler substitutes invalid UTF-8 instead of throwing, so building a
    // line cannot fail on bad text.
    return event.dump(-1, ' ', false, Event::error_handler_t::replace) + "\n";
}

bool EventWriter::Write(const Event& event) {
    // Serialised before the lock is taken, so only the write itself is exclusive among threads.
    const std::string line = EventLine(event);
    std::lock_guard<std::mutex> guard(lock_);
    // Once a write has failed, nothing more is attempted.
    if (failed_) return false;
    size_t done = 0;
    while (done < line.size()) {
        // write may take only part of the line, so the loop resumes from done until every byte has
        // gone out.
        ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        // A call interrupted by a signal before writing anything is simply retried.
        if (n < 0 && errno == EINTR) continue;
        // Any other error, or a write of zero bytes, counts as a failure; because main ignores
        // SIGPIPE, a closed reader shows up here as an error instead of killing the process.
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EventWriter::Failed() const {
    // The lock is needed because Write may set failed_ on another thread.
    std::lock_guard<std::mutex> guard(lock_);
    return failed_;
}

}  // namespace ostiva::cli
