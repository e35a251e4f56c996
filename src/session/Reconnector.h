#pragma once
// Signs the console in again after its session's connection was lost, with
// waits that grow (ReconnectBackoff), until it is signed in, the server
// refuses the login, there is no password to sign in with, or the
// technician cancels. It knows nothing of sockets or windows: the sign-in
// itself is a ReconnectAttempts (ReconnectingSession in the console), and what
// happens is told to a ReconnectListener, which the window and the
// command-line console forward to their own thread.
//
// One thread of its own waits and signs in, so at most one sign-in is ever in
// flight. A loss reported while one is already handled is ignored; a loss of
// the new session reported while its sign-in is still returning is handled
// right after it.
//
//   Connected --loss--> Lost --> Waiting --(delay or ReconnectNow)--> SigningIn
//   SigningIn --signed in--> Connected
//   SigningIn --failed--> Waiting (the next, longer delay)
//   SigningIn --refused / no password--> Stopped
//   Lost, Waiting, SigningIn --Cancel--> Stopped
//   any --SignedInElsewhere--> Stopped, for good and without a word

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "session/ConsoleAccount.h"
#include "session/LoginFailure.h"
#include "util/FailureReason.h"

namespace ostiva {

class ReconnectClock;

// How one sign-in attempt ended.
struct SignInOutcome {
    enum class Kind {
        SignedIn,    // the new session runs; `account` holds what the server sent
        Failed,      // the server was not reached or the connection broke: try again
        Refused,     // the server refused the login (`failure` says how): stop
        NoPassword,  // there is no saved password to sign in with: stop
        Cancelled,   // CancelSignIn ended it
    };
    Kind kind = Kind::Failed;
    // Failed: why (the first route's failure, or the session step's).
    FailureReason reason;
    LoginFailure failure;
    ConsoleAccount account;
};

class ReconnectAttempts {
  public:
    virtual ~ReconnectAttempts() = default;
    // Lets go of what is left of the lost session (its receive loop and
    // socket) before the first wait. On the reconnector's thread.
    virtual void DropSession() = 0;
    // Signs in again on a new connection and blocks until that has ended.
    // `cancelled` turns true when the attempt must end: checked by the
    // attempt once it can be cancelled, then CancelSignIn does the rest.
    virtual SignInOutcome SignIn(const std::atomic<bool>& cancelled) = 0;
    // From any thread: ends a SignIn in flight soon with Cancelled.
    virtual void CancelSignIn() = 0;
};

// Why reconnection stopped before the console was signed in again.
enum class ReconnectStop {
    LoginRefused,  // the server refused the login: the login dialog takes over
    NoPassword,    // no saved password: the login dialog takes over
    Cancelled,     // the technician cancelled: the window stays for reading
};

class ReconnectListener {
  public:
    virtual ~ReconnectListener() = default;
    // On the reconnector's thread, one at a time, in this order; each call
    // must return soon (post it on).
    virtual void OnConnectionLost(const FailureReason& reason) = 0;
    // The next attempt starts in `delayMs`; `reason` is why the previous
    // one, or the session itself, ended.
    virtual void OnReconnecting(int attempt, int delayMs, const FailureReason& reason) = 0;
    virtual void OnReconnected(const ConsoleAccount& account) = 0;
    virtual void OnReconnectStopped(ReconnectStop why, const LoginFailure& failure) = 0;
};

class Reconnector {
  public:
    enum class State { Connected, Lost, Waiting, SigningIn, Stopped };

    // None is owned; all outlive the reconnector. Starts its thread in the
    // Connected state.
    Reconnector(ReconnectAttempts& attempts, ReconnectListener& listener, ReconnectClock& clock);
    Reconnector(const Reconnector&) = delete;
    Reconnector& operator=(const Reconnector&) = delete;
    ~Reconnector();

    // ---- from any thread (the receive loop's, the window's) ----
    // The session's connection was lost. Counts only while Connected (or
    // for the session whose sign-in is returning).
    void ConnectionLost(const FailureReason& reason);
    // The wait ends now and the next attempt starts; only while Waiting, so
    // pressing it twice starts one attempt.
    void ReconnectNow();
    // Stops retrying: a wait ends, a sign-in in flight is cancelled (and a
    // session it still made is let go), then OnReconnectStopped(Cancelled).
    void Cancel();
    // Another console took the session over: never reconnect again. No
    // listener call follows for it.
    void Forbid();
    // A session signed in by other means (the login dialog after a refused
    // login) runs again: from Stopped back to Connected. Not after Forbid.
    void Resume();
    // Ends the thread; no listener call is made after it returns. Not from a
    // listener call. The destructor calls it.
    void Close();

    State GetState() const;

  private:
    void Run();
    // Handles one loss until signed in again or stopped. False when closing.
    bool Reconnect(std::unique_lock<std::mutex>& lock);
    // The listener is called without the lock held.
    template <typename Call>
    void Unlocked(std::unique_lock<std::mutex>& lock, Call call) {
        lock.unlock();
        call();
        lock.lock();
    }
    void Stop(std::unique_lock<std::mutex>& lock, ReconnectStop why, const LoginFailure& failure);

    ReconnectAttempts& attempts_;
    ReconnectListener& listener_;
    ReconnectClock& clock_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    State state_ = State::Connected;
    FailureReason lossReason_;
    // A loss of the session whose sign-in has not returned yet.
    bool pendingLoss_ = false;
    FailureReason pendingLossReason_;
    bool nowRequested_ = false;
    bool cancelRequested_ = false;
    bool forbidden_ = false;
    bool closing_ = false;
    std::atomic<bool> signInCancelled_{false};

    std::thread thread_;  // last: started once everything else exists
};

const char* ReconnectStopName(ReconnectStop why);

}  // namespace ostiva
