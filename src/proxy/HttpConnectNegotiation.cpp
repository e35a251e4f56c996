// ConnectHttpProxy: the HTTP CONNECT handshake as a state
// machine. One plain request on a first connection; a 200 ends there. A 401
// or 407 names a scheme, and the credentials go on a fresh connection (the
// first is closed at once): one Basic or Digest request, the NTLM Type 1
// and Type 3 requests, or the Negotiate tokens (Kerberos in SPNEGO) for as
// many rounds as the proxy answers "Negotiate <token>". There is one
// authentication attempt; a further 401 or 407 is a failure.
//
// The scheme: Negotiate when the proxy offers it and a Kerberos ticket for
// its service can be had (the first token is made before the choice);
// otherwise the first other challenge, as the console has always chosen.
// When Negotiate cannot be used the trace says why and which scheme
// follows; a proxy that offers nothing else fails with the Kerberos reason.
//
//   Start --resolve--> ProxyResolved --connect--> Connected --plain--> PlainSent
//   PlainSent --200--> Tunnel
//   PlainSent --401/407, known scheme--> Challenged --new connection--> Reconnected
//   Reconnected --Basic/Digest--> CredentialsSent --200--> Tunnel
//   Reconnected --NTLM Type 1--> NegotiateSent --200--> Tunnel
//   NegotiateSent --401/407 with Type 2--> ChallengeTaken --Type 3--> CredentialsSent
//   Reconnected --Negotiate token--> KerberosTokenSent --200--> Tunnel
//   KerberosTokenSent --407 "Negotiate <token>"--> KerberosTokenSent (next token)
//   any state --fault--> Failed

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "proxy/Base64.h"
#include "proxy/CodecError.h"
#include "proxy/ConnectRequest.h"
#include "proxy/DigestChallenge.h"
#include "proxy/KerberosContext.h"
#include "proxy/NtlmMessages.h"
#include "proxy/NtlmV2Responses.h"
#include "proxy/ProxyHandshakes.h"
#include "proxy/ProxyReply.h"
#include "proxy/ProxyStateMachine.h"
#include "proxy/ProxyTunnelIo.h"
#include "proxy/SpnegoTokens.h"
#include "transport/AddressIPv4.h"
#include "transport/SocketIPv4.h"
#include "util/AbandonableCall.h"
#include "util/Format.h"
#include "util/Utf.h"

namespace ostiva {
namespace {

// Attempts at the authenticating connection, one right after the other.
constexpr int kReconnectAttempts = 3;
// Base64 text of a Type 3 with its terminator: an NTLMv2 Type 3 carries the
// proxy's target information (at most 512 bytes of Type 2) back.
constexpr size_t kNtlmTokenBuffer = 2048;
// Negotiate rounds after the first token; Kerberos needs none, SPNEGO one.
constexpr int kNegotiateRoundsMax = 4;

enum class HttpConnectState {
    Start,
    ProxyResolved,
    Connected,
    PlainSent,
    Challenged,
    Reconnected,
    NegotiateSent,
    ChallengeTaken,
    KerberosTokenSent,
    CredentialsSent,
    Tunnel,
    Failed,
};

class HttpConnectNegotiation : public ProxyStateMachine<HttpConnectState> {
  public:
    using State = HttpConnectState;

    HttpConnectNegotiation(SocketIPv4& socket, std::u16string_view host, uint16_t port,
                           FailureReason* failure)
        : ProxyStateMachine(socket, RouteKind::HttpConnect, "HTTP CONNECT", failure),
          host_(ToUtf8(host)),
          port_(port) {}

  private:
    const char* Name(State state) const override {
        switch (state) {
            case State::Start:
                return "start";
            case State::ProxyResolved:
                return "proxy resolved";
            case State::Connected:
                return "connected";
            case State::PlainSent:
                return "plain request sent";
            case State::Challenged:
                return "challenged";
            case State::Reconnected:
                return "reconnected";
            case State::NegotiateSent:
                return "NTLM negotiate sent";
            case State::ChallengeTaken:
                return "NTLM challenge taken";
            case State::KerberosTokenSent:
                return "Negotiate token sent";
            case State::CredentialsSent:
                return "credentials sent";
            case State::Tunnel:
                return "tunnel";
            case State::Failed:
                return "failed";
        }
        return "?";
    }

    void Step() override {
        switch (state()) {
            case State::Start:
                return Resolve();
            case State::ProxyResolved:
                return ConnectFirst();
            case State::Connected:
                return SendPlain();
            case State::PlainSent:
                return ReadFirstReply();
            case State::Challenged:
                return Reconnect();
            case State::Reconnected:
                return SendCredentials();
            case State::NegotiateSent:
                return ReadNtlmChallenge();
            case State::ChallengeTaken:
                return SendNtlmAuthenticate();
            case State::KerberosTokenSent:
                return ReadNegotiateReply();
            case State::CredentialsSent:
                return ReadFinalReply();
            case State::Tunnel:
            case State::Failed:
                return;
        }
    }

    void Resolve() { Enter(State::ProxyResolved, ResolveProxy()); }

    void ConnectFirst() {
        if (!TryConnect()) return FailConnect(kConnectFailed);
        Enter(State::Connected);
    }

    void SendPlain() {
        auto request = MakePlainConnectRequest(host_, port_);
        if (!request.ok()) return Fail(FailureStep::Request, request.error);
        if (!Send(request.value, FailureStep::Request)) return;
        Enter(State::PlainSent, FormatNarrow("CONNECT %s:%u", {host_, unsigned(port_)}));
    }

    // Reads one reply header into header_ and its parsed form into reply_;
    // false after failing.
    bool ReadReply(FailureStep step) {
        Deadline deadline(timeoutMs_);
        ProxyIoEnd end = ReceiveProxyReplyHeader(socket_, deadline, &header_);
        if (end != ProxyIoEnd::Complete) {
            Fail(step, end);
            return false;
        }
        reply_ = ParseProxyReply(header_);
        if (reply_.progress != ProxyReplyProgress::Complete) {
            Fail(step, reply_.error);
            return false;
        }
        NoteAnswer({reply_.statusCode, {}, {}});
        return true;
    }

    static bool IsChallenge(int status) { return status == 401 || status == 407; }

    std::string StatusText() const { return FormatNarrow("status %d", {reply_.statusCode}); }

    void FailRefused(FailureStep step, std::string_view logFormat) {
        Fail(step, FailureCause::ProxyRefused, FormatNarrow(logFormat, {reply_.statusCode}),
             reply_.statusCode);
    }

    void ReadFirstReply() {
        if (!ReadReply(FailureStep::Reply)) return;
        if (reply_.statusCode == 200) return Enter(State::Tunnel, StatusText());
        if (!IsChallenge(reply_.statusCode)) {
            return FailRefused(FailureStep::Reply, "the proxy refused the tunnel (status %d)");
        }
        auto challenge = LocateProxyChallenge(header_);
        if (!challenge.ok()) return Fail(FailureStep::Authenticate, challenge.error);
        // Every offered challenge; a later line that cannot be read leaves
        // the first as today.
        auto listed = ListProxyChallenges(header_);
        std::vector<std::string> offers =
            listed.ok() ? std::move(listed.value) : std::vector<std::string>{challenge.value.value};
        for (const std::string& offer : offers) noted().offered.push_back(OfferedWord(offer));
        std::vector<std::string> others;
        for (std::string& offer : offers) {
            if (!IsNegotiateChallenge(offer)) others.push_back(std::move(offer));
        }
        std::string fallbackNote;
        if (others.size() < offers.size()) {
            KerberosOutcome got = PrepareNegotiate();
            if (got == KerberosOutcome::Ok || got == KerberosOutcome::Continue) {
                scheme_ = ProxyAuthScheme::Negotiate;
                noted().scheme =
                    FormatNarrow("Negotiate (ticket from %s)",
                                 {kerberos_->fromPassword() ? "the proxy user and password"
                                                            : "the ticket cache"});
                return Enter(State::Challenged,
                             FormatNarrow("%s, %s", {StatusText(), noted().scheme}));
            }
            if (others.empty()) {
                return Fail(FailureStep::Authenticate, KerberosCause(got),
                            FormatNarrow("Negotiate cannot be used: %s (%s)",
                                         {KerberosOutcomeName(got), kerberosDetail_}),
                            reply_.statusCode, "Negotiate");
            }
            fallbackNote = FormatNarrow("; Negotiate cannot be used (%s: %s), falling back",
                                        {KerberosOutcomeName(got), kerberosDetail_});
            kerberos_.reset();
            // The scheme that follows reads its challenge from header_
            // (Digest does): leave only that one there.
            if (others.front() != challenge.value.value) {
                header_ = FormatNarrow("HTTP/1.1 %d\r\nProxy-Authenticate: %s\r\n\r\n",
                                       {reply_.statusCode, others.front()});
            }
            challenge.value.value = others.front();
        }
        auto scheme = MatchProxyAuthScheme(challenge.value.value);
        if (!scheme.ok()) {
            std::string_view word = challenge.value.value;
            word = word.substr(0, word.find(' ')).substr(0, kProxySchemeMax);
            return Fail(
                FailureStep::Authenticate, FailureCause::SchemeNotOffered,
                FormatNarrow("the proxy asks for an unsupported authentication (%s)", {word}),
                reply_.statusCode, SchemeWord(word));
        }
        scheme_ = scheme.value;
        noted().scheme = SchemeName() + fallbackNote;
        // The reply stays in header_: Digest reads its challenge from it.
        Enter(State::Challenged, FormatNarrow("%s, %s", {StatusText(), noted().scheme}));
    }

    // Credentials and the first token for HTTP@<proxy host>, before the
    // scheme is chosen: a ticket that cannot be had leaves the others. Both
    // may wait for a KDC, which GSSAPI cannot be made to stop waiting for:
    // they run apart, within the handshake's time limit, and a shut-down
    // socket (a cancel, a route that lost the race) stops the wait at once.
    KerberosOutcome PrepareNegotiate() {
        struct Prepared {
            KerberosOutcome outcome = KerberosOutcome::Failed;
            std::vector<uint8_t> token;
        };
        auto context = std::make_shared<KerberosContext>();
        std::string user(socket_.proxyIdAnsi.view());
        std::string password(socket_.proxyPasswordAnsi.view());
        std::string service = ToUtf8(socket_.proxyHost.view());
        Prepared prepared;
        CallWait end = RunAbandonable(
            [context, user, password, service]() mutable {
                Prepared done;
                done.outcome = context->AcquireCredentials(user, password);
                std::fill(password.begin(), password.end(), '\0');
                if (done.outcome == KerberosOutcome::Ok) {
                    done.outcome = context->Start(service, &done.token);
                }
                return done;
            },
            timeoutMs_, socket_.ShutdownFlag(), &prepared);
        std::fill(password.begin(), password.end(), '\0');
        if (end != CallWait::Done) {
            // The context stays with the call until the KDC answers or
            // gives up; this handshake no longer looks at it.
            kerberosDetail_ = end == CallWait::TimedOut ? "no KDC answered in time" : "cancelled";
            return KerberosOutcome::Unreachable;
        }
        kerberos_ = std::move(context);
        kerberosToken_ = std::move(prepared.token);
        kerberosDetail_ = kerberos_->detail();
        return prepared.outcome;
    }

    static FailureCause KerberosCause(KerberosOutcome outcome) {
        switch (outcome) {
            case KerberosOutcome::NoTicket:
                return FailureCause::KerberosNoTicket;
            case KerberosOutcome::TicketExpired:
                return FailureCause::KerberosTicketExpired;
            case KerberosOutcome::PasswordRefused:
                return FailureCause::KerberosPasswordRefused;
            case KerberosOutcome::PrincipalUnknown:
                return FailureCause::KerberosPrincipalUnknown;
            case KerberosOutcome::Unreachable:
                return FailureCause::KerberosUnreachable;
            case KerberosOutcome::Ok:
            case KerberosOutcome::Continue:
            case KerberosOutcome::Failed:
                break;
        }
        return FailureCause::NegotiateFailed;
    }

    // The Kerberos token in SPNEGO: the first offers Kerberos and carries
    // it, a later one answers the proxy's.
    void SendKerberosToken(std::string_view what) {
        std::vector<uint8_t> token =
            spnegoStarted_ ? WrapSpnegoResponse(kerberosToken_) : WrapSpnegoInit(kerberosToken_);
        spnegoStarted_ = true;
        auto request = MakeNegotiateConnectRequest(host_, port_, Base64Encode(token));
        SendAuthenticated(request, State::KerberosTokenSent, what);
    }

    // The proxy's Negotiate challenge value in header_, or empty.
    std::string NegotiateChallengeOfReply() const {
        auto listed = ListProxyChallenges(header_);
        if (!listed.ok()) return {};
        for (const std::string& offer : listed.value) {
            if (IsNegotiateChallenge(offer)) return offer;
        }
        return {};
    }

    void FailNegotiate(std::string_view what) {
        Fail(FailureStep::Authenticate, FailureCause::NegotiateFailed,
             FormatNarrow("%s (%s)", {what, kerberos_->detail()}), reply_.statusCode, "Negotiate");
    }

    void ReadNegotiateReply() {
        if (!ReadReply(FailureStep::Authenticate)) return;
        std::string challenge = NegotiateChallengeOfReply();
        std::vector<uint8_t> input;
        SpnegoState state = SpnegoState::Absent;
        if (!challenge.empty()) {
            auto token = ReadNegotiateToken(challenge);
            if (!token.ok()) return Fail(FailureStep::Authenticate, token.error);
            if (!token.value.empty()) {
                auto answer = ReadSpnegoAnswer(token.value);
                if (!answer.ok()) return Fail(FailureStep::Authenticate, answer.error);
                state = answer.value.state;
                input = std::move(answer.value.kerberosToken);
            }
        }
        if (reply_.statusCode == 200) {
            // The proxy's final token, when it sends one, must prove the
            // proxy holds the service's key.
            if (!input.empty() && !kerberos_->complete()) {
                if (kerberos_->Continue(input, &kerberosToken_) != KerberosOutcome::Ok) {
                    return FailNegotiate("the proxy's final Negotiate token does not verify");
                }
                return Enter(State::Tunnel, StatusText() + ", final token verified");
            }
            return Enter(State::Tunnel, StatusText());
        }
        if (!IsChallenge(reply_.statusCode)) {
            return FailRefused(FailureStep::Authenticate,
                               "the proxy refused the tunnel (status %d)");
        }
        // A bare "Negotiate" again, or SPNEGO's reject: the proxy did not
        // take the ticket.
        if (input.empty() || state == SpnegoState::Reject || kerberos_->complete() ||
            ++kerberosRounds_ >= kNegotiateRoundsMax) {
            return Fail(FailureStep::Authenticate, FailureCause::CredentialsRefused,
                        FormatNarrow("the proxy refused the Negotiate credentials (status %d)",
                                     {reply_.statusCode}),
                        reply_.statusCode, "Negotiate");
        }
        KerberosOutcome next = kerberos_->Continue(input, &kerberosToken_);
        if ((next != KerberosOutcome::Ok && next != KerberosOutcome::Continue) ||
            kerberosToken_.empty()) {
            return FailNegotiate("the proxy's Negotiate token cannot be answered");
        }
        // The next token goes on this connection, after this reply's body.
        if (reply_.contentLength && *reply_.contentLength > 0) {
            if (*reply_.contentLength > kProxyReplyMaxBody) {
                return Fail(FailureStep::Authenticate, FailureCause::ReplyTooLarge,
                            "the proxy's challenge reply has an oversized body");
            }
            ProxyIoEnd end = DiscardFromProxy(socket_, *reply_.contentLength, Deadline(timeoutMs_));
            if (end != ProxyIoEnd::Complete) return Fail(FailureStep::Authenticate, end);
        }
        SendKerberosToken(FormatNarrow("Negotiate round %d", {kerberosRounds_ + 1}));
    }

    const char* SchemeName() const {
        switch (scheme_) {
            case ProxyAuthScheme::Basic:
                return "Basic";
            case ProxyAuthScheme::Digest:
                return "Digest";
            case ProxyAuthScheme::Ntlm:
                return "NTLM";
            case ProxyAuthScheme::Negotiate:
                return "Negotiate";
        }
        return "?";
    }

    // The scheme word of one offered challenge, for the report: never the
    // token or parameters after it.
    static std::string OfferedWord(std::string_view challenge) {
        std::string_view word = challenge.substr(0, challenge.find(' '));
        return SchemeWord(word.substr(0, kProxySchemeMax));
    }

    // A scheme word from the proxy as a reason may carry it: printable
    // ASCII only, so no control byte reaches a message.
    static std::string SchemeWord(std::string_view word) {
        std::string printable;
        for (char c : word) printable += c > ' ' && c < 0x7F ? c : '?';
        return printable;
    }

    void Reconnect() {
        // The challenged connection is closed at once; the credentials go on
        // a new one to the same address.
        for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt) {
            if (TryConnect()) {
                return Enter(State::Reconnected, FormatNarrow("attempt %d", {attempt}));
            }
            if (socket_.IsShutDown()) break;
        }
        FailConnect("the proxy refused the authenticating connection");
    }

    void SendCredentials() {
        switch (scheme_) {
            case ProxyAuthScheme::Basic: {
                auto request = MakeBasicConnectRequest(host_, port_, socket_.proxyIdAnsi.view(),
                                                       socket_.proxyPasswordAnsi.view());
                return SendAuthenticated(request, State::CredentialsSent, "Basic");
            }
            case ProxyAuthScheme::Digest: {
                auto digest = MakeDigestResponse(header_, socket_.proxyIdAnsi.view(),
                                                 socket_.proxyPasswordAnsi.view(), host_, port_);
                if (!digest.ok()) return Fail(FailureStep::Authenticate, digest.error);
                auto request = MakeDigestConnectRequest(host_, port_, socket_.proxyIdAnsi.view(),
                                                        digest.value);
                return SendAuthenticated(request, State::CredentialsSent,
                                         FormatNarrow("Digest, qop \"%s\"", {digest.value.qop}));
            }
            case ProxyAuthScheme::Ntlm: {
                auto identity = MakeNtlmIdentity(socket_.proxyIdAnsi.view(),
                                                 socket_.proxyPasswordAnsi.view(), LocalHostName());
                if (!identity.ok()) return Fail(FailureStep::Authenticate, identity.error);
                ntlmIdentity_ = std::move(identity.value);
                auto type1 = MakeNtlmType1(ntlmIdentity_);
                if (!type1.ok()) return Fail(FailureStep::Authenticate, type1.error);
                auto request = MakeNtlmConnectRequest(host_, port_, Base64Encode(type1.value));
                return SendAuthenticated(request, State::NegotiateSent, "NTLM Type 1");
            }
            case ProxyAuthScheme::Negotiate:
                return SendKerberosToken("Negotiate");
        }
    }

    void SendAuthenticated(const CodecResult<std::string>& request, State next,
                           std::string_view what) {
        if (!request.ok()) return Fail(FailureStep::Authenticate, request.error);
        if (!Send(request.value, FailureStep::Authenticate)) return;
        Enter(next, what);
    }

    void ReadNtlmChallenge() {
        if (!ReadReply(FailureStep::Authenticate)) return;
        if (reply_.statusCode == 200) return Enter(State::Tunnel, StatusText());
        if (!IsChallenge(reply_.statusCode)) {
            return FailRefused(FailureStep::Authenticate,
                               "the proxy refused the NTLM negotiation (status %d)");
        }
        auto challenge = LocateProxyChallenge(header_);
        if (!challenge.ok()) return Fail(FailureStep::Authenticate, challenge.error);
        auto token = ReadNtlmChallengeToken(challenge.value.value);
        if (!token.ok()) return Fail(FailureStep::Authenticate, token.error);
        auto type2 = ReadNtlmType2Message(token.value);
        if (!type2.ok()) return Fail(FailureStep::Authenticate, type2.error);
        ntlmChallenge_ = std::move(type2.value);
        // The Type 3 goes on this connection, so the body of this reply must
        // be out of the way first.
        if (reply_.contentLength && *reply_.contentLength > 0) {
            if (*reply_.contentLength > kProxyReplyMaxBody) {
                return Fail(FailureStep::Authenticate, FailureCause::ReplyTooLarge,
                            "the proxy's challenge reply has an oversized body");
            }
            ProxyIoEnd end = DiscardFromProxy(socket_, *reply_.contentLength, Deadline(timeoutMs_));
            if (end != ProxyIoEnd::Complete) return Fail(FailureStep::Authenticate, end);
        }
        Enter(State::ChallengeTaken, StatusText());
    }

    // NTLMv2 when the challenge carries target information, else NTLMv1.
    void SendNtlmAuthenticate() {
        const bool v2 = !ntlmChallenge_.targetInfo.empty();
        CodecResult<std::vector<uint8_t>> type3;
        if (v2) {
            auto timestamp = NtlmTargetTimestamp(ntlmChallenge_.targetInfo);
            if (!timestamp.ok()) return Fail(FailureStep::Authenticate, timestamp.error);
            // The proxy's own clock when it gave it, so that a skewed clock
            // here does not fail the answer.
            uint64_t time = timestamp.value != 0 ? timestamp.value : NtlmFileTimeNow();
            type3 =
                MakeNtlmType3V2(ntlmIdentity_, ntlmChallenge_, NtlmRandomClientChallenge(), time);
        } else {
            type3 = MakeNtlmType3(ntlmIdentity_, ntlmChallenge_.challenge);
        }
        if (!type3.ok()) return Fail(FailureStep::Authenticate, type3.error);
        // The Base64 text with room for a terminator, as a fixed buffer.
        if (Base64EncodedLength(type3.value.size()) + 1 > kNtlmTokenBuffer) {
            return Fail(FailureStep::Authenticate, CodecError::RequestTooLarge);
        }
        auto request = MakeNtlmConnectRequest(host_, port_, Base64Encode(type3.value));
        SendAuthenticated(request, State::CredentialsSent, v2 ? "NTLMv2 Type 3" : "NTLM Type 3");
    }

    void ReadFinalReply() {
        if (!ReadReply(FailureStep::Reply)) return;
        if (reply_.statusCode == 200) return Enter(State::Tunnel, StatusText());
        if (IsChallenge(reply_.statusCode)) {
            return Fail(FailureStep::Authenticate, FailureCause::CredentialsRefused,
                        FormatNarrow("the proxy refused the %s credentials (status %d)",
                                     {SchemeName(), reply_.statusCode}),
                        reply_.statusCode, SchemeName());
        }
        FailRefused(FailureStep::Reply, "the proxy refused the tunnel (status %d)");
    }

    std::string host_;
    uint16_t port_;
    std::string header_;
    ProxyReplyHeader reply_;
    ProxyAuthScheme scheme_ = ProxyAuthScheme::Basic;
    // The NTLM exchange of this one run: the identity from the proxy
    // settings and this computer, and the proxy's challenge.
    NtlmIdentity ntlmIdentity_;
    NtlmType2 ntlmChallenge_;
    // The Negotiate exchange: the GSSAPI context, the token to send next
    // and the rounds the proxy asked for after the first.
    std::shared_ptr<KerberosContext> kerberos_;
    // GSSAPI's words for why the credentials or the first token failed.
    std::string kerberosDetail_;
    std::vector<uint8_t> kerberosToken_;
    int kerberosRounds_ = 0;
    bool spnegoStarted_ = false;
};

}  // namespace

bool ConnectHttpProxy(SocketIPv4& socket, std::u16string_view host, uint16_t port,
                      FailureReason* failure) {
    return HttpConnectNegotiation(socket, host, port, failure).Run();
}

}  // namespace ostiva
