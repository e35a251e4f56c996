#include "session/ReconnectingSession.h"

#include "util/Utf.h"

namespace ostiva {

namespace {

// What a failed sign-in says about why: the first route's failure when no
// route reached the server, else the connection broke during the sign-in.
FailureReason AttemptReason(const LoginFailure& failure, const std::u16string& host,
                            uint16_t port) {
    if (!failure.routes.empty()) return failure.routes.front();
    FailureReason reason;
    reason.step = FailureStep::Session;
    reason.cause = FailureCause::ConnectionClosed;
    reason.host = ToUtf8(host);
    reason.port = port;
    return reason;
}

void Wipe(std::u16string& text) {
    volatile char16_t* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

}  // namespace

ReconnectingSession::ReconnectingSession(Settings settings, ConsoleEvents& events,
                                         ReconnectListener& listener, ReconnectClock* clock)
    : settings_(std::move(settings)),
      events_(events),
      reconnector_(*this, listener, clock ? *clock : systemClock_) {}

ReconnectingSession::~ReconnectingSession() {
    Close();
}

void ReconnectingSession::Close() {
    // The reconnector first: it may be signing in a session that Close
    // would otherwise miss.
    reconnector_.Close();
    DropSession();
}

std::unique_ptr<SessionClient> ReconnectingSession::NewSession(Prompt* prompt) const {
    auto session = std::make_unique<SessionClient>(settings_, prompt);
    session->SetEvents(const_cast<ReconnectingSession*>(this));
    session->SetTimeouts(timeouts_);
    return session;
}

void ReconnectingSession::Adopt(std::unique_ptr<SessionClient> session, std::u16string id,
                                PasswordSource password) {
    std::shared_ptr<SessionClient> adopted(std::move(session));
    std::shared_ptr<SessionClient> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = std::move(current_);
        current_ = adopted;
        account_ = adopted->Account();
        id_ = std::move(id);
        password_ = std::move(password);
    }
    if (previous) previous->Stop();
    reconnector_.Resume();
    // A loss reported before the session was current found nobody to tell
    // (after signed in elsewhere the reconnector ignores it).
    if (adopted->HasSessionEnded()) OnConnectionLost();
}

ConsoleAccount ReconnectingSession::Account() const {
    std::lock_guard<std::mutex> guard(lock_);
    return account_;
}

std::u16string ReconnectingSession::HelperId() const {
    std::lock_guard<std::mutex> guard(lock_);
    return id_;
}

std::shared_ptr<SessionClient> ReconnectingSession::Current() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Commands go only to a session that is signed in and still running.
    if (!current_ || !current_->IsConnected() || current_->HasSessionEnded()) return nullptr;
    return current_;
}

// ---- commands ----

void ReconnectingSession::RequestNewCode() {
    if (auto session = Current()) session->RequestNewCode();
}

void ReconnectingSession::DeleteCode(int32_t code) {
    if (auto session = Current()) session->DeleteCode(code);
}

void ReconnectingSession::SaveReport(const AccessCode& entry) {
    if (auto session = Current()) session->SaveReport(entry);
}

// ---- the receive loop's records ----

void ReconnectingSession::OnCodeCreated(int32_t code) {
    events_.OnCodeCreated(code);
}

void ReconnectingSession::OnCodeStatus(const wire::CodeStatus& status) {
    events_.OnCodeStatus(status);
}

void ReconnectingSession::OnSignedInElsewhere() {
    // Before the console hears of it, so no loss that follows reconnects.
    reconnector_.Forbid();
    events_.OnSignedInElsewhere();
}

void ReconnectingSession::OnConnectionLost() {
    FailureReason reason;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A session not adopted yet: Adopt reports it.
        if (!current_) return;
        reason = current_->SessionLossReason();
    }
    reconnector_.ConnectionLost(reason);
}

// ---- the reconnector's attempts ----

void ReconnectingSession::DropSession() {
    std::shared_ptr<SessionClient> lost;
    {
        std::lock_guard<std::mutex> guard(lock_);
        lost = std::move(current_);
    }
    // Outside the lock: stopping waits for the loop, whose last call may be
    // waiting for the lock in OnConnectionLost. A command still sending on it
    // holds its own reference and lets it go when the send returns.
    if (lost) lost->Stop();
}

SignInOutcome ReconnectingSession::SignIn(const std::atomic<bool>& cancelled) {
    SignInOutcome outcome;
    std::u16string id;
    PasswordSource source;
    {
        std::lock_guard<std::mutex> guard(lock_);
        id = id_;
        source = password_;
    }
    std::optional<std::u16string> password = source ? source() : std::nullopt;
    if (!password || password->empty()) {
        outcome.kind = SignInOutcome::Kind::NoPassword;
        return outcome;
    }

    std::shared_ptr<SessionClient> session(NewSession(&prompt_));
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Checked under the lock CancelSignIn takes: either the cancel is
        // seen here or CancelSignIn finds the session to cancel.
        if (cancelled.load()) {
            Wipe(*password);
            outcome.kind = SignInOutcome::Kind::Cancelled;
            return outcome;
        }
        signingIn_ = session;
        // Current already, so that a loss its loop reports at once is heard.
        current_ = session;
    }
    // A cancel in the instant before Login marks itself running is not seen
    // by CancelLogin; the login then ends by its own time limits and the
    // reconnector lets its session go.
    const bool ok = session->Login(id, *password);
    Wipe(*password);
    {
        std::lock_guard<std::mutex> guard(lock_);
        signingIn_.reset();
        if (ok) {
            account_ = session->Account();
        } else if (current_ == session) {
            current_.reset();
        }
    }
    if (ok) {
        outcome.kind = SignInOutcome::Kind::SignedIn;
        outcome.account = session->Account();
        return outcome;
    }
    outcome.failure = session->LastLoginFailure();
    switch (outcome.failure.reason) {
        case LoginFailureReason::WrongCredentials:
        case LoginFailureReason::Expired:
        case LoginFailureReason::ForceRejected:
        case LoginFailureReason::Declined:
        case LoginFailureReason::TooLong:
            outcome.kind = SignInOutcome::Kind::Refused;
            break;
        case LoginFailureReason::Cancelled:
            outcome.kind = SignInOutcome::Kind::Cancelled;
            break;
        case LoginFailureReason::None:
        case LoginFailureReason::Error:
            outcome.kind = SignInOutcome::Kind::Failed;
            outcome.reason =
                AttemptReason(outcome.failure, session->serverAddress(), session->serverPort());
            break;
    }
    return outcome;
}

void ReconnectingSession::CancelSignIn() {
    std::shared_ptr<SessionClient> session;
    {
        std::lock_guard<std::mutex> guard(lock_);
        session = signingIn_;
    }
    if (session) session->CancelLogin();
}

}  // namespace ostiva
