/*
 * Maps each StringId to its fixed English wording and fills a text's single "%s" through
 * FormatWide. EnglishText is a plain switch over string literals, so the views it returns point at
 * static storage and stay valid for the whole run. FormatMessageText builds on it and returns an
 * owned string. The wordings also serve as expected output: the GUI tests compare report and
 * notice text against these exact phrases, and the Japanese windows look up their translations
 * from them. A changed wording must therefore be changed in those places too.
 */
#include "util/StringTable.h"

#include "util/Format.h"

namespace ostiva {

// A new id needs both an enumerator in the header and a case here; without the case, it quietly
// gets the empty text at the end.
std::u16string_view EnglishText(StringId id) {
    // The switch has no default label, so compilers that warn on unhandled enumerators can point
    // at a missing case. A value that names no enumerator falls through to the return after the
    // switch.
    switch (id) {
        case StringId::PlainText:
            // The text is only the placeholder, so formatting it yields the argument unchanged,
            // such as an exception's message passed in whole.
            return u"%s";
        case StringId::AboutMenuItem:
            return u"&About helper...";
        case StringId::LoginBannerTitle:
            return u"Ostiva Login";
        case StringId::LoginBannerSubtitle:
            return u"Please enter your ID/Password.";
        case StringId::EnterId:
            return u"Please enter ID.";
        case StringId::EnterPassword:
            return u"Please enter PW.";
        case StringId::LoginAlreadyActive:
            return u"Login already. Do you login forcely?";
        case StringId::AccountExpired:
            // The "%s" is the expiry date exactly as the caller passes it; no date formatting
            // happens here.
            return u"Your account was expired.(expired date : %s) Please contact administrator.";
        case StringId::WrongCredentials:
            return u"Wrong ID/PW";
        case StringId::SignedInElsewhere:
            return u"Signed in elsewhere. Sign out.";
        case StringId::MainBannerTitle:
            return u"Ostiva";
        case StringId::MainBannerSubtitle:
            return u"Fast & Easy Remote Assistance Software";
        case StringId::StateWaiting:
            return u"Waiting";
        case StringId::StateReady:
            return u"Ready";
        case StringId::StateConnected:
            return u"Connected";
        case StringId::StateEnded:
            return u"Ended";
        case StringId::ConfirmExit:
            return u"Do you want to exit?";
        case StringId::CodeLimit:
            return u"You can create code limit 12.";
        case StringId::SettingBannerTitle:
            return u"Ostiva Setting";
        case StringId::SettingBannerSubtitle:
            return u"You can change serveral settings for the helper.";
        case StringId::ReportBannerTitle:
            return u"Ostiva Report";
        case StringId::ReportBannerSubtitle:
            return u"You can search your remote assistance histories.";
        case StringId::ConnectionLost:
            return u"The connection has been lost. Please relogin.";
        case StringId::ConfirmReconnect:
            return u"There is a viewer already connected. Would you reconnect?";
        case StringId::ConfirmDeleteConnected:
            // The two adjacent literals join into one string at compile time. The trailing space
            // in the first part is what keeps "Do" apart from the sentence before it.
            return u"It is connected session. If you delete it, the session is disconnected. Do "
                   u"you want to delete?";
        case StringId::ConnectionFailed:
            return u"Cannot connect to the server. (%s)";
        case StringId::IdTooLong:
            // The 47 in this text and the next is fixed wording, not an argument, so it does not
            // track any limit enforced in code.
            return u"The ID is too long. Please enter at most 47 characters.";
        case StringId::PasswordTooLong:
            return u"The password is too long. Please enter at most 47 characters.";
        case StringId::ViewerStartFailed:
            return u"The viewer could not be started. (%s)";
        case StringId::PageOpenFailed:
            return u"The page could not be opened. (%s)";
        case StringId::LoginCancelled:
            return u"The login was cancelled.";
        case StringId::FailureRouteDirect:
            // Route texts take the peer as "host:port" and are followed by a cause text. The
            // reconnect test expects this route, then ": ", then FailureCauseConnectionClosed,
            // giving "direct connection to host:port: the connection was closed".
            return u"direct connection to %s";
        case StringId::FailureRouteHttpConnect:
            return u"HTTP proxy %s";
        case StringId::FailureRouteSocks4:
            return u"SOCKS4 proxy %s";
        case StringId::FailureRouteSocks5:
            return u"SOCKS5 proxy %s";
        case StringId::FailureCauseFailed:
            return u"failed";
        case StringId::FailureCauseCancelled:
            return u"cancelled";
        case StringId::FailureCauseRefused:
            return u"the connection was refused";
        case StringId::FailureCauseTimedOut:
            return u"no answer within the time limit";
        case StringId::FailureCauseUnreachable:
            return u"the network or host cannot be reached";
        case StringId::FailureCauseNameNotResolved:
            return u"the host name cannot be resolved";
        case StringId::FailureCauseNoProxyHost:
            return u"no proxy host is set";
        case StringId::FailureCauseProxyRefused:
            // For example, an argument "407" gives "the proxy refused the tunnel (status 407)".
            return u"the proxy refused the tunnel (status %s)";
        case StringId::FailureCauseCredentialsRefused:
            return u"the proxy refused the user name or password";
        case StringId::FailureCauseCredentialsMissing:
            return u"the proxy asks for a user name and password, and none is set";
        case StringId::FailureCauseSchemeNotOffered:
            return u"the proxy asks for an authentication method that is not supported";
        case StringId::FailureCauseRequestNotSendable:
            return u"a name or credential is too long for the proxy request";
        case StringId::FailureCauseReplyMalformed:
            return u"the answer of the proxy cannot be read";
        case StringId::FailureCauseReplyTooLarge:
            return u"the answer of the proxy is too large";
        case StringId::FailureCauseConnectionClosed:
            return u"the connection was closed";
        case StringId::FailureCauseSendFailed:
            return u"sending failed";
        case StringId::FailureCauseSystemError:
            return u"the system could not open a connection";
        case StringId::FailureCauseNotSocksProxy:
            return u"not tried: this port answered as an HTTP proxy (status %s), not as SOCKS";
        case StringId::ConnectionTestRunning:
            return u"Testing the connection...";
        case StringId::ConnectionTestReached:
            // The settings window's report names the winning route after this prefix, as in "The
            // server was reached through: HTTP proxy host:port". The connection test checks for
            // that text verbatim.
            return u"The server was reached through: %s";
        case StringId::ConnectionTestFailed:
            return u"No route reached the server: %s";
        case StringId::ConnectionTestKeyExchangeFailed:
            return u"The key exchange with the server failed through: %s";
        case StringId::CheckStepResolved:
            // Check steps appear after a route text and ": " in the report, giving lines such as
            // "HTTP proxy host:port: tunnel open". The GUI test matches these strings, including
            // "the proxy answered: 407" and "authentication offered: NTLM".
            return u"name resolved";
        case StringId::CheckStepStarted:
            return u"started";
        case StringId::CheckStepConnected:
            return u"connected";
        case StringId::CheckStepRequestSent:
            return u"request sent (%s)";
        case StringId::CheckStepProxyStatus:
            return u"the proxy answered: %s";
        case StringId::CheckStepScheme:
            // The "%s" is the scheme name and may carry a note on where the credentials came from,
            // as in "Negotiate (ticket from the proxy user and password)".
            return u"authentication used: %s";
        case StringId::CheckStepOffered:
            return u"authentication offered: %s";
        case StringId::CheckStepTunnelOpen:
            return u"tunnel open";
        case StringId::CheckStepFailed:
            return u"failed: %s";
        case StringId::CheckStepWon:
            return u"chosen";
        case StringId::CheckStepClosed:
            return u"closed, another route was chosen";
        case StringId::CheckStepKeyExchangeDone:
            return u"key exchange done";
        case StringId::CheckStepKeyExchangeFailed:
            return u"key exchange failed";
        case StringId::CheckStepTriedFirst:
            return u"tried first: it worked last time";
        case StringId::CheckStepProxyState:
            return u"proxy step: %s";
        case StringId::CheckStepTlsDone:
            return u"TLS established: %s";
        case StringId::CheckStepTlsFailed:
            return u"TLS failed: %s";
        case StringId::ConnectionTestTlsFailed:
            return u"The TLS connection to the server failed: %s";
        case StringId::SettingsNotSaved:
            return u"The settings could not be saved to %s.";
        case StringId::FailureRouteTls:
            return u"TLS connection to %s";
        case StringId::FailureCauseTlsCertificateExpired:
            return u"the server's certificate has expired";
        case StringId::FailureCauseTlsCertificateNotYetValid:
            return u"the server's certificate is not valid yet";
        case StringId::FailureCauseTlsUnknownIssuer:
            return u"the server's certificate is not issued by a trusted authority";
        case StringId::FailureCauseTlsNameMismatch:
            return u"the server's certificate is for another name or address";
        case StringId::FailureCauseTlsPinMismatch:
            return u"the server's public key does not match the pinned key (tls_pin)";
        case StringId::FailureCauseTlsProtocolTooOld:
            return u"the server offers only a TLS version older than 1.2";
        case StringId::FailureCauseTlsHandshakeFailed:
            return u"the TLS handshake failed";
        // ---- reconnection ----
        case StringId::ReconnectingIn:
            // The "%s" is whole seconds; the reconnect test turns a 2000 ms delay into "Connection
            // lost — reconnecting in 2 s". The dash is written as an escape so the source stays
            // ASCII.
            return u"Connection lost \u2014 reconnecting in %s s";
        case StringId::ReconnectingNow:
            return u"Connection lost \u2014 reconnecting...";
        case StringId::Reconnected:
            return u"Reconnected";
        case StringId::ReconnectCancelled:
            return u"Connection lost \u2014 not reconnecting. File > Exit ends the console.";
        case StringId::ReconnectSignInAgain:
            return u"Connection lost \u2014 please sign in again.";
        case StringId::ReconnectNowButton:
            return u"Reconnect now";
        case StringId::ReconnectCancelButton:
            return u"Cancel";
        case StringId::ReconnectAutomatically:
            return u"Reconnect automatically";
        case StringId::KeyringLocked:
            return u"The keyring is locked, so the saved password could not be read. Unlock the "
                   u"keyring, or type the password.";
        case StringId::KeyringRefused:
            return u"The keyring is locked or refused the password, so it was saved in %s instead.";
        case StringId::PasswordsInKeyring:
            return u"Saved passwords are kept in the desktop keyring.";
        case StringId::PasswordsInFile:
            return u"No keyring is available: saved passwords are stored in the file %s.";
        case StringId::NoticeReady:
            // These notices take the code's text; for example, "111001" gives "Code 111001 is
            // ready".
            return u"Code %s is ready";
        case StringId::NoticeConnected:
            return u"Code %s is connected";
        case StringId::NoticeEnded:
            return u"Code %s has ended";
        case StringId::TraySignedIn:
            return u"Ostiva Manager: signed in";
        case StringId::TrayReconnecting:
            return u"Ostiva Manager: reconnecting";
        case StringId::TraySignedOut:
            return u"Ostiva Manager: signed out";
        case StringId::FailureCauseKerberosNoTicket:
            // The text is split into adjacent literals that the compiler joins. The space before
            // the split ("to get ") keeps the words apart.
            return u"no Kerberos ticket for the proxy, and no proxy user name and password to get "
                   u"one";
        case StringId::FailureCauseKerberosTicketExpired:
            return u"the Kerberos ticket has expired; sign in to the domain again (kinit)";
        case StringId::FailureCauseKerberosPasswordRefused:
            return u"the Kerberos server refused the proxy user name or password";
        case StringId::FailureCauseKerberosPrincipalUnknown:
            return u"the Kerberos server does not know the proxy (no service principal HTTP@proxy "
                   u"host)";
        case StringId::FailureCauseKerberosUnreachable:
            return u"the Kerberos server cannot be reached";
        case StringId::FailureCauseNegotiateFailed:
            return u"the Kerberos (Negotiate) exchange with the proxy failed";
    }
    // Reached for any value without a case, such as an int cast to StringId that names no
    // enumerator. Callers get an empty view rather than an error, and FormatMessageText then
    // formats an empty pattern.
    return u"";
}

std::u16string FormatMessageText(StringId id, std::u16string_view argument) {
    // EnglishText's view refers to a static literal, so handing it to FormatWide needs no copy.
    // The argument goes in as a one-element list, and the result is a new owned string.
    return FormatWide(EnglishText(id), {argument});
}

}  // namespace ostiva
