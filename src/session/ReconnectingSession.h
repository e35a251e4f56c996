#pragma once
// The console's session that survives a lost connection: it holds the
// current SessionClient, relays its receive loop's records to the console,
// and when the connection is lost lets a Reconnector sign in again through a
// new SessionClient (same settings, route chain, helper ID and password),
// which then replaces the old one. The console sends its commands here; they
// go to whichever session is current, and nowhere while none is signed in.
//
// At any time there is at most one SessionClient with a socket and a receive
// loop: the lost one is stopped and let go before the first wait, and a new
// one exists only while its sign-in runs and after it succeeded.
//
// Used only when the console reconnects ("helper"/"reconnect"=1, ostiva-cli
// --reconnect); otherwise the console holds its SessionClient as it always has.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "session/CodeCommands.h"
#include "session/ConsoleEvents.h"
#include "session/Prompt.h"
#include "session/ReconnectClock.h"
#include "session/Reconnector.h"
#include "session/SessionClient.h"
#include "settings/SettingsKeys.h"

namespace ostiva {

class ReconnectingSession final : public CodeCommands,
                                  private ConsoleEvents,
                                  private ReconnectAttempts {
  public:
    // The password for the next sign-in, asked for at each attempt (the
    // window reads the saved one); nullopt when there is none.
    using PasswordSource = std::function<std::optional<std::u16string>()>;

    // `events` gets the records of every session (code created, status,
    // signed in elsewhere; a lost connection goes to the reconnector
    // instead); `listener` hears the reconnection. Neither is owned; both
    // outlive this. `clock` may be null: the system's.
    ReconnectingSession(Settings settings, ConsoleEvents& events, ReconnectListener& listener,
                        ReconnectClock* clock = nullptr);
    ReconnectingSession(const ReconnectingSession&) = delete;
    ReconnectingSession& operator=(const ReconnectingSession&) = delete;
    // Close().
    ~ReconnectingSession() override;

    // A new SessionClient whose records come here: sign it in, then Adopt it.
    std::unique_ptr<SessionClient> NewSession(Prompt* prompt) const;
    // Takes over a session signed in with NewSession (the first login, or
    // the login dialog's after reconnection stopped) as `id`.
    void Adopt(std::unique_ptr<SessionClient> session, std::u16string id, PasswordSource password);
    void SetTimeouts(const SessionClient::Timeouts& timeouts) { timeouts_ = timeouts; }

    // ---- the notice's buttons, from any thread ----
    void ReconnectNow() { reconnector_.ReconnectNow(); }
    void Cancel() { reconnector_.Cancel(); }
    Reconnector::State State() const { return reconnector_.GetState(); }

    // The current session's account (the last sign-in's).
    ConsoleAccount Account() const;
    std::u16string HelperId() const;

    // ---- CodeCommands: to the current session, dropped while there is none ----
    void RequestNewCode() override;
    void DeleteCode(int32_t code) override;
    void SaveReport(const AccessCode& entry) override;

    // Stops reconnecting and the current session: no events after it.
    void Close();

  private:
    // ---- ConsoleEvents, from the current session's receive loop ----
    void OnCodeCreated(int32_t code) override;
    void OnCodeStatus(const wire::CodeStatus& status) override;
    void OnSignedInElsewhere() override;
    void OnConnectionLost() override;

    // ---- ReconnectAttempts, on the reconnector's thread ----
    void DropSession() override;
    SignInOutcome SignIn(const std::atomic<bool>& cancelled) override;
    void CancelSignIn() override;

    std::shared_ptr<SessionClient> Current() const;

    // Answers a sign-in's questions: Yes to "already signed in" (the server
    // still holds this console's own lost session), messages kept quiet (the
    // outcome carries them).
    class ReconnectPrompt final : public Prompt {
      public:
        void ShowMessage(const PromptMessage&) override {}
        bool AskYesNo(const PromptMessage&) override { return true; }
    };

    Settings settings_;
    ConsoleEvents& events_;
    SessionClient::Timeouts timeouts_;
    ReconnectPrompt prompt_;
    SystemReconnectClock systemClock_;

    mutable std::mutex lock_;
    std::shared_ptr<SessionClient> current_;    // signed in, or signing in
    std::shared_ptr<SessionClient> signingIn_;  // the one a cancel must reach
    std::u16string id_;
    PasswordSource password_;
    ConsoleAccount account_;

    Reconnector reconnector_;  // last: its thread uses the members above
};

}  // namespace ostiva
