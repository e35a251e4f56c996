#include "session/SessionClient.h"

#include "proxy/ProxyHandshakes.h"
#include "session/ConsoleEvents.h"
#include "session/OsCode.h"
#include "session/Prompt.h"
#include "session/ReceiveLoop.h"
#include "session/Route.h"
#include "session/RouteChain.h"
#include "session/RouteMemory.h"
#include "session/ServerTls.h"
#include "transport/SocketIPv4.h"
#include "util/AnsiStringStorage.h"
#include "util/Exception.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

// What fits the login record's 48-unit slots with their terminator.
constexpr size_t kMaxCredentialUnits = wire::kLoginIdUnits - 1;

// Keep-alive of the session's connection: probes after a minute of silence,
// then every second, so a dead connection ends the receive loop.
constexpr int kKeepAliveIdleMs = 60000;
constexpr int kKeepAliveIntervalMs = 1000;
// A record the server does not acknowledge within this time (or a keep-alive
// probe it leaves unanswered) fails the connection: without it a send into a
// silently dead path is retried for many minutes and hides the loss.
constexpr int kUnacknowledgedSendLimitMs = 30000;

PromptMessage Message(StringId id, std::u16string_view argument = {}) {
    return PromptMessage{id, std::u16string(argument)};
}

}  // namespace

SessionClient::SessionClient(Settings settings, Prompt* prompt)
    : settings_(std::move(settings)), prompt_(prompt) {
    serverAddress_ = settings_.ServerAddress();
    // Used as an unsigned 16-bit port, as the settings file stores it.
    serverPort_ = static_cast<uint16_t>(settings_.ServerPort());
}

SessionClient::~SessionClient() {
    Stop();
}

void SessionClient::Stop() {
    // The loop is stopped outside the send lock: a callback of the loop may
    // be sending a command right now, and the loop waits for it to return.
    ReceiveLoop* loop;
    SocketIPv4* socket;
    {
        std::lock_guard<std::mutex> guard(sendLock_);
        loop = loop_.get();
        socket = socket_.get();
    }
    if (loop)
        loop->Stop();
    else if (socket)
        socket->Shutdown();
}

bool SessionClient::HasSessionEnded() const {
    std::lock_guard<std::mutex> guard(sendLock_);
    return loop_ && loop_->HasEnded();
}

bool SessionClient::Login(std::u16string_view id, std::u16string_view password) {
    // One session per run, and one attempt at a time.
    if (connected_.load() || loginRunning_.exchange(true)) return false;
    lastFailure_ = LoginFailure{};
    routeTrace_.clear();
    bool ok = false;
    try {
        ok = RunLogin(id, password);
    } catch (const Failed& failed) {
        lastFailure_.reason = failed.reason;
        lastFailure_.message = failed.message;
        lastFailure_.routes = failed.routes;
    } catch (const std::exception& e) {
        // Starting the receive thread, or memory.
        lastFailure_.reason = LoginFailureReason::Error;
        lastFailure_.message = Message(StringId::PlainText, FromUtf8(e.what()));
    }
    {
        // Together, so a late CancelLogin cannot mark the next login.
        std::lock_guard<std::mutex> guard(attemptLock_);
        cancelled_.store(false);
        loginRunning_.store(false);
    }
    if (lastFailure_.message) Show(*lastFailure_.message);
    return ok;
}

void SessionClient::CancelLogin() {
    std::lock_guard<std::mutex> guard(attemptLock_);
    if (!loginRunning_.load()) return;
    cancelled_ = true;
    if (chain_) chain_->Cancel();
    if (attempt_) attempt_->Shutdown();
}

void SessionClient::ThrowIfCancelled() const {
    if (cancelled_.load()) throw Failed{LoginFailureReason::Cancelled, std::nullopt};
}

void SessionClient::ForgetAttempt() {
    std::lock_guard<std::mutex> guard(attemptLock_);
    attempt_ = nullptr;
}

void SessionClient::Show(const PromptMessage& message) {
    if (prompt_) prompt_->ShowMessage(message);
}

bool SessionClient::RunLogin(std::u16string_view id, std::u16string_view password) {
    // Refused before anything is sent: the record would have to cut them,
    // and a cut password would fail for a reason the technician cannot see.
    if (id.size() > kMaxCredentialUnits) {
        throw Failed{LoginFailureReason::TooLong, Message(StringId::IdTooLong)};
    }
    if (password.size() > kMaxCredentialUnits) {
        throw Failed{LoginFailureReason::TooLong, Message(StringId::PasswordTooLong)};
    }

    std::unique_ptr<SocketIPv4> attempt;
    ConsoleAccount account;
    try {
        attempt = std::make_unique<SocketIPv4>();
        {
            std::lock_guard<std::mutex> guard(attemptLock_);
            attempt_ = attempt.get();
            // A cancel that came before the socket existed.
            if (cancelled_.load()) attempt->Shutdown();
        }
        Attempt(*attempt, id, password, &account);
    } catch (const Failed&) {
        ForgetAttempt();
        ThrowIfCancelled();
        throw;
    } catch (const Exception& e) {
        // Socket creation, TCP_NODELAY and the like: the system's text.
        ForgetAttempt();
        ThrowIfCancelled();
        throw Failed{LoginFailureReason::Error, Message(StringId::PlainText, e.GetMessageText())};
    }

    // The session's own socket takes over the connection. A cancel
    // that came in after the last record still wins.
    ForgetAttempt();
    ThrowIfCancelled();
    std::unique_ptr<SocketIPv4> session;
    try {
        session = std::make_unique<SocketIPv4>();
    } catch (const Exception& e) {
        throw Failed{LoginFailureReason::Error, Message(StringId::PlainText, e.GetMessageText())};
    }
    // The TLS state goes with the connection.
    std::unique_ptr<TlsChannel> tls = attempt->ReleaseTls();
    session->AdoptHandle(attempt->ReleaseHandle());
    if (tls) session->AdoptTls(std::move(tls));
    attempt.reset();
    // Keep-alive finds a connection that died without a word.
    session->SetKeepAlive(kKeepAliveIdleMs, kKeepAliveIntervalMs);
    session->SetUserTimeout(kUnacknowledgedSendLimitMs);

    account_ = std::move(account);
    account_.helperId = std::u16string(id);
    {
        std::lock_guard<std::mutex> guard(sendLock_);
        socket_ = std::move(session);
        loop_ = std::make_unique<ReceiveLoop>(*socket_, events_);
    }
    loop_->Start();
    connected_.store(true);
    return true;
}

void SessionClient::FillProxySettings(SocketIPv4& attempt) const {
    attempt.proxyMode = settings_.ProxyMode();
    if (attempt.proxyMode == 1) {
        attempt.proxyHost.SetString(settings_.ProxyAddress());
        attempt.proxyPort = settings_.ProxyPort();
        attempt.proxyId.SetString(settings_.ProxyId());
        attempt.proxyIdAnsi.FromWide(attempt.proxyId);
        attempt.proxyPassword.SetString(settings_.ProxyPassword());
        attempt.proxyPasswordAnsi.FromWide(attempt.proxyPassword);
    } else if (attempt.proxyMode == 2) {
        DetectProxy(attempt);
    }
}

void SessionClient::Attempt(SocketIPv4& attempt, std::u16string_view id,
                            std::u16string_view password, ConsoleAccount* account) {
    // The proxy settings as they stand now.
    FillProxySettings(attempt);
    ThrowIfCancelled();

    // The server's address, then a route to it. A name that does not resolve here may still be
    // reached through a proxy, which resolves it itself; without a proxy the resolver's message is
    // the reason.
    RouteTarget target;
    target.host = serverAddress_;
    target.port = serverPort_;
    target.timeoutMs = timeouts_.connectMs;
    try {
        // Within the route's limit, and Cancel does not wait for a slow
        // resolver to give up.
        target.address = AddressIPv4::Resolve(serverAddress_, serverPort_,
                                              LookupLimits{target.timeoutMs, &cancelled_});
    } catch (const LookupTimedOut&) {
        target.lookupFailure = FailureCause::TimedOut;
    } catch (const Exception&) {
        // The direct route reports the name as not resolved.
    }
    ThrowIfCancelled();
    std::vector<FailureReason> failures;
    RouteChain chain = RouteChain::ForProxyMode(attempt.proxyMode);
    // The route that worked last with these proxy settings goes first.
    const std::string fingerprint = ProxySettingsFingerprint(
        attempt.proxyMode, attempt.proxyHost.view(), attempt.proxyPort, attempt.proxyId.view());
    const std::optional<RouteKind> last = RecallRoute(settings_, fingerprint);
    if (last && chain.size() > 1) {
        chain.PreferFirst(*last);
        attempt.proxyTrace.push_back(std::string("routes: ") + RouteKindId(*last) +
                                     " first, it worked last time with these proxy settings");
    }
    {
        // CancelLogin stops every route of the race at once.
        std::lock_guard<std::mutex> guard(attemptLock_);
        chain_ = &chain;
        if (cancelled_.load()) chain.Cancel();
    }
    bool connected = chain.Connect(attempt, target, &failures);
    routeTrace_ = attempt.proxyTrace;
    {
        std::lock_guard<std::mutex> guard(attemptLock_);
        chain_ = nullptr;
    }
    // Kept only where there is a choice of routes, and not for the direct
    // route that goes first anyway unless it replaces another; not written
    // when unchanged. A file that cannot be written only costs the next
    // login its head start.
    if (connected && chain.Winner() && chain.size() > 1 &&
        (last || *chain.Winner() != RouteKind::Direct)) {
        RememberRoute(settings_, *chain.Winner(), fingerprint);
    }
    if (!connected) {
        ThrowIfCancelled();
        PromptMessage message = Message(StringId::ConnectionFailed);
        message.routes = failures;
        throw Failed{LoginFailureReason::Error, std::move(message), std::move(failures)};
    }
    ThrowIfCancelled();
    const RouteKind route = chain.Winner().value_or(RouteKind::Direct);

    // TLS, when asked for, wraps everything that follows; never a plain
    // fallback.
    if (settings_.ServerTls() != 0) StartTls(attempt, route);
    ThrowIfCancelled();

    // The key exchange. A server that takes no part in the key exchange still gets
    // the hello next.
    attempt.StartSecureChannel(timeouts_.keyExchangeMs);
    ThrowIfCancelled();

    // No delay for the small records; throws SocketException.
    attempt.SetNoDelay();

    // The hello; the reply's value is not checked.
    Send(attempt, wire::BuildHello());
    uint8_t helloReply[wire::kHelloSize];
    attempt.ReceiveExact(helloReply, sizeof helloReply, timeouts_.replyMs);
    ThrowIfCancelled();

    // The login with the helper ID and password.
    wire::LoginRequest request;
    request.helperId = std::u16string(id);
    request.password = std::u16string(password);
    request.osCode = LocalOsCode();
    request.localAddress = attempt.GetLocalAddressText();
    request.clientVersion = settings_.ClientVersion();
    wire::Bytes login = wire::BuildLogin(request);
    Send(attempt, login);

    // The login's result.
    wire::LoginReply reply = wire::ReadLoginReply(ReceiveReply(attempt, wire::kLoginReplySize));
    switch (reply.result) {
        case wire::LOGIN_ALREADY_ACTIVE: {
            bool force = prompt_ && prompt_->AskYesNo(Message(StringId::LoginAlreadyActive));
            ThrowIfCancelled();
            if (!force) throw Failed{LoginFailureReason::Declined, std::nullopt};
            request.forced = true;
            Send(attempt, wire::BuildLogin(request));
            reply = wire::ReadLoginReply(ReceiveReply(attempt, wire::kLoginReplySize));
            // The second reply decides alone: only these two refuse.
            if (reply.result == wire::LOGIN_FORCE_REJECTED) {
                throw Failed{LoginFailureReason::ForceRejected, std::nullopt};
            }
            if (reply.result == wire::LOGIN_EXPIRED) {
                throw Failed{LoginFailureReason::Expired,
                             Message(StringId::AccountExpired, reply.dateText)};
            }
            break;
        }
        case wire::LOGIN_WRONG_CREDENTIALS:
            throw Failed{LoginFailureReason::WrongCredentials, Message(StringId::WrongCredentials)};
        case wire::LOGIN_EXPIRED:
            throw Failed{LoginFailureReason::Expired,
                         Message(StringId::AccountExpired, reply.dateText)};
        default:
            // Any other code that arrived whole is acceptance.
            break;
    }

    // The account: the expiry date from the login reply, the rest asked for.
    account->expiryDate = reply.dateText;
    Send(attempt, wire::BuildAccountRequest());
    wire::AccountInfo info = wire::ReadAccountInfo(ReceiveReply(attempt, wire::kAccountInfoSize));
    account->companyName = info.companyName;
    account->helperName = info.helperName;
    account->customerUrl = info.customerUrl;
    account->linkUrl1 = info.linkUrl1;
    account->linkUrl2 = info.linkUrl2;
    account->todayConnections = info.todayConnections;

    // The console is ready for its codes; no answer.
    Send(attempt, wire::BuildConsoleReady());
    ThrowIfCancelled();
}

void SessionClient::StartTls(SocketIPv4& attempt, RouteKind route) {
    ServerTlsTarget target;
    target.host = serverAddress_;
    target.port = serverPort_;
    target.pin = settings_.ServerTlsPin();
    target.handshakeMs = timeouts_.replyMs;
    FailureReason reason;
    if (StartServerTls(attempt, route, target, &reason)) return;
    ThrowIfCancelled();
    PromptMessage message = Message(StringId::ConnectionFailed);
    message.routes = {reason};
    throw Failed{LoginFailureReason::Error, std::move(message), {reason}};
}

std::optional<TlsFacts> SessionClient::SessionTlsFacts() const {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!socket_ || !socket_->GetTlsFacts()) return std::nullopt;
    return *socket_->GetTlsFacts();
}

void SessionClient::Send(SocketIPv4& attempt, const wire::Bytes& record) {
    // A failed send shows in the missing answer that follows.
    attempt.SendBytes(record.data(), record.size());
}

wire::Bytes SessionClient::ReceiveReply(SocketIPv4& attempt, size_t size) {
    wire::Bytes record(size, 0);
    size_t got = attempt.ReceiveExact(record.data(), record.size(), timeouts_.replyMs);
    ThrowIfCancelled();
    // A reply that did not arrive whole is never read: zero-filled, it would
    // read as acceptance.
    if (got != size) throw Failed{LoginFailureReason::Error, Message(StringId::ConnectionLost)};
    return record;
}

void SessionClient::SendCommand(const wire::Bytes& record) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_) SendOrShutDown(record);
}

bool SessionClient::SendOrShutDown(const wire::Bytes& record) {
    if (socket_->SendBytes(record.data(), record.size()) == static_cast<ssize_t>(record.size())) {
        return true;
    }
    // The connection is gone: shutting it down ends the receive loop with
    // OnConnectionLost, the one way the console hears of a lost session.
    sendFailed_.store(true);
    socket_->Shutdown();
    return false;
}

FailureReason SessionClient::SessionLossReason() const {
    FailureReason reason;
    reason.route = RouteKind::Direct;
    reason.step = FailureStep::Session;
    reason.host = ToUtf8(serverAddress_);
    reason.port = serverPort_;
    std::lock_guard<std::mutex> guard(sendLock_);
    if (sendFailed_.load()) {
        reason.cause = FailureCause::SendFailed;
    } else if (loop_) {
        reason.cause = loop_->LossCause();
    }
    return reason;
}

void SessionClient::RequestNewCode() {
    SendCommand(wire::BuildCreateCode());
}

void SessionClient::DeleteCode(int32_t code) {
    SendCommand(wire::BuildDeleteCode(code));
}

void SessionClient::SaveReport(const AccessCode& entry) {
    wire::ReportCustomer customer;
    customer.connectionNumber = entry.connectionNumber;
    customer.company = entry.company;
    customer.customerName = entry.customerName;
    wire::ReportContact contact;
    contact.email = entry.email;
    contact.phone = entry.phone;
    contact.memo = entry.memo;
    // Both under one lock: nothing else goes between the two halves.
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!socket_) return;
    wire::Bytes first = wire::BuildReportCustomer(customer);
    wire::Bytes second = wire::BuildReportContact(contact);
    if (SendOrShutDown(first)) SendOrShutDown(second);
}

}  // namespace ostiva
