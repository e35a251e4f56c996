/*
 * Converts the route, step and cause enums to the fixed lowercase ids used in machine-readable
 * output, and maps the errno of a failed connect to a FailureCause. Each switch names every
 * enumerator and returns a string literal, which has static storage, so callers may keep the
 * pointer. The trailing "unknown" is reached only by a value outside the named enumerators, such
 * as one cast from an unchecked byte.
 */
#include "util/FailureReason.h"

#include <cerrno>

namespace ostiva {

const char* RouteKindId(RouteKind route) {
    switch (route) {
        case RouteKind::Direct:
            return "direct";
        case RouteKind::HttpConnect:
            return "http_connect";
        case RouteKind::Socks4:
            return "socks4";
        case RouteKind::Socks5:
            return "socks5";
    }
    // With no default in the switch, an enumerator left out of it can be flagged by a
    // switch-coverage warning; this return covers values outside the enum.
    return "unknown";
}

// Step ids are the enumerator names in lower case; for example, Authenticate gives "authenticate".
const char* FailureStepId(FailureStep step) {
    switch (step) {
        case FailureStep::Resolve:
            return "resolve";
        case FailureStep::Connect:
            return "connect";
        case FailureStep::Request:
            return "request";
        case FailureStep::Authenticate:
            return "authenticate";
        case FailureStep::Reply:
            return "reply";
        case FailureStep::Tls:
            return "tls";
        case FailureStep::Session:
            return "session";
    }
    return "unknown";
}

// Most cause ids are the enumerator in snake case, but the Tls causes drop their prefix, so
// TlsCertificateExpired gives "certificate_expired". TlsHandshakeFailed keeps it as
// "tls_handshake_failed", and the Kerberos causes keep "kerberos_". An added cause needs an id
// that does not collide with these.
const char* FailureCauseId(FailureCause cause) {
    switch (cause) {
        case FailureCause::Failed:
            return "failed";
        case FailureCause::Cancelled:
            return "cancelled";
        case FailureCause::Refused:
            return "refused";
        case FailureCause::TimedOut:
            return "timed_out";
        case FailureCause::Unreachable:
            return "unreachable";
        case FailureCause::NameNotResolved:
            return "name_not_resolved";
        case FailureCause::NoProxyHost:
            return "no_proxy_host";
        case FailureCause::ProxyRefused:
            return "proxy_refused";
        case FailureCause::CredentialsRefused:
            return "credentials_refused";
        case FailureCause::CredentialsMissing:
            return "credentials_missing";
        case FailureCause::SchemeNotOffered:
            return "scheme_not_offered";
        case FailureCause::RequestNotSendable:
            return "request_not_sendable";
        case FailureCause::ReplyMalformed:
            return "reply_malformed";
        case FailureCause::ReplyTooLarge:
            return "reply_too_large";
        case FailureCause::ConnectionClosed:
            return "connection_closed";
        case FailureCause::SendFailed:
            return "send_failed";
        case FailureCause::SystemError:
            return "system_error";
        case FailureCause::NotSocksProxy:
            return "not_socks_proxy";
        case FailureCause::TlsCertificateExpired:
            return "certificate_expired";
        case FailureCause::TlsCertificateNotYetValid:
            return "certificate_not_yet_valid";
        case FailureCause::TlsUnknownIssuer:
            return "unknown_issuer";
        case FailureCause::TlsNameMismatch:
            return "name_mismatch";
        case FailureCause::TlsPinMismatch:
            return "pin_mismatch";
        case FailureCause::TlsProtocolTooOld:
            return "protocol_too_old";
        case FailureCause::TlsHandshakeFailed:
            return "tls_handshake_failed";
        case FailureCause::KerberosNoTicket:
            return "kerberos_no_ticket";
        case FailureCause::KerberosTicketExpired:
            return "kerberos_ticket_expired";
        case FailureCause::KerberosPasswordRefused:
            return "kerberos_password_refused";
        case FailureCause::KerberosPrincipalUnknown:
            return "kerberos_principal_unknown";
        case FailureCause::KerberosUnreachable:
            return "kerberos_unreachable";
        case FailureCause::NegotiateFailed:
            return "negotiate_failed";
    }
    return "unknown";
}

// Only the errno values listed here get a specific cause. For example, ECONNREFUSED gives Refused,
// whose id is "refused".
FailureCause FailureCauseFromErrno(int error) {
    switch (error) {
        case ECONNREFUSED:
            return FailureCause::Refused;
        case ETIMEDOUT:
            return FailureCause::TimedOut;
        // Network or host down and no-route errors all collapse into one Unreachable cause, which
        // keeps no record of which errno it was.
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
        case EHOSTDOWN:
            return FailureCause::Unreachable;
        // A shut-down socket reports the same Cancelled cause as a login the technician cancelled.
        case ECANCELED:
            return FailureCause::Cancelled;
        // A reset and a broken pipe both mean the peer's side of the connection is gone.
        case ECONNRESET:
        case EPIPE:
            return FailureCause::ConnectionClosed;
        // Any other value, zero included, gives the generic Failed.
        default:
            return FailureCause::Failed;
    }
}

}  // namespace ostiva
