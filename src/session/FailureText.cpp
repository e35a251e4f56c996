/*
 * Turns failure reasons into one localized line each, through a TextLookup that maps a string id
 * and one argument to text. Routes and causes map to string ids through switches over their
 * enumerators. A reason's line is the route text with its host and port, then the cause text given
 * the numeric status, then any detail in parentheses. Several reasons are joined with "; ", and a
 * prompt message that carries route failures takes that joined text as its one argument. The
 * English rendering takes the same path with FormatMessageText as the lookup.
 */
#include "session/FailureText.h"

#include "session/Prompt.h"
#include "util/Format.h"
#include "util/Utf.h"

namespace ostiva {

StringId RouteTextId(RouteKind route) {
    switch (route) {
        case RouteKind::Direct:
            return StringId::FailureRouteDirect;
        case RouteKind::HttpConnect:
            return StringId::FailureRouteHttpConnect;
        case RouteKind::Socks4:
            return StringId::FailureRouteSocks4;
        case RouteKind::Socks5:
            return StringId::FailureRouteSocks5;
    }
    // Reached only by a value outside the named enumerators, which falls back to the direct
    // route's text.
    return StringId::FailureRouteDirect;
}

StringId FailureCauseTextId(FailureCause cause) {
    switch (cause) {
        case FailureCause::Failed:
            return StringId::FailureCauseFailed;
        case FailureCause::Cancelled:
            return StringId::FailureCauseCancelled;
        case FailureCause::Refused:
            return StringId::FailureCauseRefused;
        case FailureCause::TimedOut:
            return StringId::FailureCauseTimedOut;
        case FailureCause::Unreachable:
            return StringId::FailureCauseUnreachable;
        case FailureCause::NameNotResolved:
            return StringId::FailureCauseNameNotResolved;
        case FailureCause::NoProxyHost:
            return StringId::FailureCauseNoProxyHost;
        case FailureCause::ProxyRefused:
            return StringId::FailureCauseProxyRefused;
        case FailureCause::CredentialsRefused:
            return StringId::FailureCauseCredentialsRefused;
        case FailureCause::CredentialsMissing:
            return StringId::FailureCauseCredentialsMissing;
        case FailureCause::SchemeNotOffered:
            return StringId::FailureCauseSchemeNotOffered;
        case FailureCause::RequestNotSendable:
            return StringId::FailureCauseRequestNotSendable;
        case FailureCause::ReplyMalformed:
            return StringId::FailureCauseReplyMalformed;
        case FailureCause::ReplyTooLarge:
            return StringId::FailureCauseReplyTooLarge;
        case FailureCause::ConnectionClosed:
            return StringId::FailureCauseConnectionClosed;
        case FailureCause::SendFailed:
            return StringId::FailureCauseSendFailed;
        case FailureCause::NotSocksProxy:
            return StringId::FailureCauseNotSocksProxy;
        case FailureCause::SystemError:
            return StringId::FailureCauseSystemError;
        case FailureCause::TlsCertificateExpired:
            return StringId::FailureCauseTlsCertificateExpired;
        case FailureCause::TlsCertificateNotYetValid:
            return StringId::FailureCauseTlsCertificateNotYetValid;
        case FailureCause::TlsUnknownIssuer:
            return StringId::FailureCauseTlsUnknownIssuer;
        case FailureCause::TlsNameMismatch:
            return StringId::FailureCauseTlsNameMismatch;
        case FailureCause::TlsPinMismatch:
            return StringId::FailureCauseTlsPinMismatch;
        case FailureCause::TlsProtocolTooOld:
            return StringId::FailureCauseTlsProtocolTooOld;
        case FailureCause::TlsHandshakeFailed:
            return StringId::FailureCauseTlsHandshakeFailed;
        case FailureCause::KerberosNoTicket:
            return StringId::FailureCauseKerberosNoTicket;
        case FailureCause::KerberosTicketExpired:
            return StringId::FailureCauseKerberosTicketExpired;
        case FailureCause::KerberosPasswordRefused:
            return StringId::FailureCauseKerberosPasswordRefused;
        case FailureCause::KerberosPrincipalUnknown:
            return StringId::FailureCauseKerberosPrincipalUnknown;
        case FailureCause::KerberosUnreachable:
            return StringId::FailureCauseKerberosUnreachable;
        case FailureCause::NegotiateFailed:
            return StringId::FailureCauseNegotiateFailed;
    }
    // Reached only by a value outside the named enumerators, which falls back to the generic
    // failed text.
    return StringId::FailureCauseFailed;
}

std::u16string RouteFailureText(const FailureReason& reason, const TextLookup& text) {
    std::u16string peer = FromUtf8(reason.host);
    // The port is appended whenever there is a host or a non-zero port: host "gw" and port 1080
    // give "gw:1080", an empty host with port 1080 gives ":1080", and neither gives an empty peer.
    if (reason.port != 0 || !peer.empty()) peer += FormatWide(u":%u", {unsigned(reason.port)});
    // A failed TLS step names the server, not the route's proxy.
    StringId routeText =
        reason.step == FailureStep::Tls ? StringId::FailureRouteTls : RouteTextId(reason.route);
    std::u16string line = text(routeText, peer);
    line += u": ";
    // Every cause text receives the status as a signed decimal, whether or not that text uses it.
    line += text(FailureCauseTextId(reason.cause), FormatWide(u"%d", {reason.status}));
    // The detail is shown as recorded, converted from UTF-8, in parentheses after the cause.
    if (!reason.detail.empty()) line += u" (" + FromUtf8(reason.detail) + u")";
    return line;
}

std::u16string RouteFailuresText(const std::vector<FailureReason>& reasons,
                                 const TextLookup& text) {
    std::u16string joined;
    for (const FailureReason& reason : reasons) {
        // The separator goes only between entries: three reasons give "a; b; c", and none gives an
        // empty string.
        if (!joined.empty()) joined += u"; ";
        joined += RouteFailureText(reason, text);
    }
    return joined;
}

std::u16string RenderPromptMessage(const PromptMessage& message, const TextLookup& text) {
    // Without route reasons the message's own argument fills the text; with them, the joined route
    // failures take the place of that argument.
    if (message.routes.empty()) return text(message.id, message.argument);
    return text(message.id, RouteFailuresText(message.routes, text));
}

// Has the TextLookup shape, so English text runs through the same rendering as any other lookup.
std::u16string EnglishLookup(StringId id, std::u16string_view argument) {
    return FormatMessageText(id, argument);
}

std::u16string PromptMessage::EnglishText() const {
    return RenderPromptMessage(*this, EnglishLookup);
}

}  // namespace ostiva
