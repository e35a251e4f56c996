/*
 * Maps each StringId to its English source text and returns that text translated into the current
 * language, with one argument filled in. The one static table, kEntries, pairs ids with sources
 * under the "StringTable" translation context. UiSourceText searches the table, UiTextIds lists
 * its ids in table order, and UiText combines a lookup, QCoreApplication::translate and the
 * checked formatter. The table is read-only and built at compile time, so the functions share no
 * mutable state and need no order of calls. Translations come from whatever translators are
 * installed when UiText runs; with none that match, the English source is shown.
 */
#include "ui/controls/UiText.h"

#include <QCoreApplication>
#include <QList>
#include <iterator>

#include "util/Format.h"

namespace ostiva {

namespace {

// One row of the table: an id and the literal that lupdate extracts for it. Because source points
// to a string literal, the rows own nothing and need no cleanup.
struct Entry {
    // Nothing here enforces unique ids. If an id appeared twice, UiSourceText would return the
    // first row's text and UiTextIds would list the id twice.
    StringId id;
    // QT_TRANSLATE_NOOP only marks the literal for lupdate and yields it unchanged. This same text
    // is later the lookup key passed to translate, so it must match the .ts source exactly;
    // otherwise the translation is not found and the English text shows.
    const char* source;
};

// The English texts once more, in a form lupdate can see, so that updating
// the .ts files from the sources keeps these entries. A test checks that they
// match util/StringTable.
const Entry kEntries[] = {
    {StringId::AboutMenuItem, QT_TRANSLATE_NOOP("StringTable", "&About helper...")},
    {StringId::LoginBannerTitle, QT_TRANSLATE_NOOP("StringTable", "Ostiva Login")},
    {StringId::LoginBannerSubtitle,
     QT_TRANSLATE_NOOP("StringTable", "Please enter your ID/Password.")},
    {StringId::EnterId, QT_TRANSLATE_NOOP("StringTable", "Please enter ID.")},
    {StringId::EnterPassword, QT_TRANSLATE_NOOP("StringTable", "Please enter PW.")},
    {StringId::LoginAlreadyActive,
     QT_TRANSLATE_NOOP("StringTable", "Login already. Do you login forcely?")},
    {StringId::AccountExpired,
     QT_TRANSLATE_NOOP("StringTable",
                       "Your account was expired.(expired date : %s) Please contact "
                       "administrator.")},
    {StringId::WrongCredentials, QT_TRANSLATE_NOOP("StringTable", "Wrong ID/PW")},
    {StringId::SignedInElsewhere,
     QT_TRANSLATE_NOOP("StringTable", "Signed in elsewhere. Sign out.")},
    {StringId::MainBannerTitle, QT_TRANSLATE_NOOP("StringTable", "Ostiva")},
    {StringId::MainBannerSubtitle,
     QT_TRANSLATE_NOOP("StringTable", "Fast & Easy Remote Assistance Software")},
    {StringId::StateWaiting, QT_TRANSLATE_NOOP("StringTable", "Waiting")},
    {StringId::StateReady, QT_TRANSLATE_NOOP("StringTable", "Ready")},
    {StringId::StateConnected, QT_TRANSLATE_NOOP("StringTable", "Connected")},
    {StringId::StateEnded, QT_TRANSLATE_NOOP("StringTable", "Ended")},
    {StringId::ConfirmExit, QT_TRANSLATE_NOOP("StringTable", "Do you want to exit?")},
    {StringId::CodeLimit, QT_TRANSLATE_NOOP("StringTable", "You can create code limit 12.")},
    {StringId::SettingBannerTitle, QT_TRANSLATE_NOOP("StringTable", "Ostiva Setting")},
    {StringId::SettingBannerSubtitle,
     QT_TRANSLATE_NOOP("StringTable", "You can change serveral settings for the helper.")},
    {StringId::ReportBannerTitle, QT_TRANSLATE_NOOP("StringTable", "Ostiva Report")},
    {StringId::ReportBannerSubtitle,
     QT_TRANSLATE_NOOP("StringTable", "You can search your remote assistance histories.")},
    {StringId::ConnectionLost,
     QT_TRANSLATE_NOOP("StringTable", "The connection has been lost. Please relogin.")},
    {StringId::ConfirmReconnect,
     QT_TRANSLATE_NOOP("StringTable", "There is a viewer already connected. Would you reconnect?")},
    {StringId::ConfirmDeleteConnected,
     QT_TRANSLATE_NOOP("StringTable",
                       "It is connected session. If you delete it, the session is "
                       "disconnected. Do you want to delete?")},
    {StringId::ConnectionFailed,
     QT_TRANSLATE_NOOP("StringTable", "Cannot connect to the server. (%s)")},
    {StringId::IdTooLong,
     QT_TRANSLATE_NOOP("StringTable", "The ID is too long. Please enter at most 47 characters.")},
    {StringId::PasswordTooLong,
     QT_TRANSLATE_NOOP("StringTable",
                       "The password is too long. Please enter at most 47 characters.")},
    {StringId::ViewerStartFailed,
     QT_TRANSLATE_NOOP("StringTable", "The viewer could not be started. (%s)")},
    {StringId::PageOpenFailed,
     QT_TRANSLATE_NOOP("StringTable", "The page could not be opened. (%s)")},
    {StringId::LoginCancelled, QT_TRANSLATE_NOOP("StringTable", "The login was cancelled.")},
    {StringId::FailureRouteDirect, QT_TRANSLATE_NOOP("StringTable", "direct connection to %s")},
    {StringId::FailureRouteHttpConnect, QT_TRANSLATE_NOOP("StringTable", "HTTP proxy %s")},
    {StringId::FailureRouteSocks4, QT_TRANSLATE_NOOP("StringTable", "SOCKS4 proxy %s")},
    {StringId::FailureRouteSocks5, QT_TRANSLATE_NOOP("StringTable", "SOCKS5 proxy %s")},
    {StringId::FailureCauseFailed, QT_TRANSLATE_NOOP("StringTable", "failed")},
    {StringId::FailureCauseCancelled, QT_TRANSLATE_NOOP("StringTable", "cancelled")},
    {StringId::FailureCauseRefused, QT_TRANSLATE_NOOP("StringTable", "the connection was refused")},
    {StringId::FailureCauseTimedOut,
     QT_TRANSLATE_NOOP("StringTable", "no answer within the time limit")},
    {StringId::FailureCauseUnreachable,
     QT_TRANSLATE_NOOP("StringTable", "the network or host cannot be reached")},
    {StringId::FailureCauseNameNotResolved,
     QT_TRANSLATE_NOOP("StringTable", "the host name cannot be resolved")},
    {StringId::FailureCauseNoProxyHost, QT_TRANSLATE_NOOP("StringTable", "no proxy host is set")},
    {StringId::FailureCauseProxyRefused,
     QT_TRANSLATE_NOOP("StringTable", "the proxy refused the tunnel (status %s)")},
    {StringId::FailureCauseCredentialsRefused,
     QT_TRANSLATE_NOOP("StringTable", "the proxy refused the user name or password")},
    {StringId::FailureCauseCredentialsMissing,
     QT_TRANSLATE_NOOP("StringTable",
                       "the proxy asks for a user name and password, and none is set")},
    {StringId::FailureCauseSchemeNotOffered,
     QT_TRANSLATE_NOOP("StringTable",
                       "the proxy asks for an authentication method that is not supported")},
    {StringId::FailureCauseRequestNotSendable,
     QT_TRANSLATE_NOOP("StringTable", "a name or credential is too long for the proxy request")},
    {StringId::FailureCauseReplyMalformed,
     QT_TRANSLATE_NOOP("StringTable", "the answer of the proxy cannot be read")},
    {StringId::FailureCauseReplyTooLarge,
     QT_TRANSLATE_NOOP("StringTable", "the answer of the proxy is too large")},
    {StringId::FailureCauseConnectionClosed,
     QT_TRANSLATE_NOOP("StringTable", "the connection was closed")},
    {StringId::FailureCauseSendFailed, QT_TRANSLATE_NOOP("StringTable", "sending failed")},
    {StringId::FailureCauseSystemError,
     QT_TRANSLATE_NOOP("StringTable", "the system could not open a connection")},
    {StringId::SettingsNotSaved,
     QT_TRANSLATE_NOOP("StringTable", "The settings could not be saved to %s.")},
    // ---- route chain ----
    {StringId::FailureCauseNotSocksProxy,
     QT_TRANSLATE_NOOP("StringTable",
                       "not tried: this port answered as an HTTP proxy (status %s), not as SOCKS")},
    // ---- connection test ----
    {StringId::ConnectionTestRunning,
     QT_TRANSLATE_NOOP("StringTable", "Testing the connection...")},
    {StringId::ConnectionTestReached,
     QT_TRANSLATE_NOOP("StringTable", "The server was reached through: %s")},
    {StringId::ConnectionTestFailed,
     QT_TRANSLATE_NOOP("StringTable", "No route reached the server: %s")},
    {StringId::ConnectionTestKeyExchangeFailed,
     QT_TRANSLATE_NOOP("StringTable", "The key exchange with the server failed through: %s")},
    {StringId::CheckStepResolved, QT_TRANSLATE_NOOP("StringTable", "name resolved")},
    {StringId::CheckStepStarted, QT_TRANSLATE_NOOP("StringTable", "started")},
    {StringId::CheckStepConnected, QT_TRANSLATE_NOOP("StringTable", "connected")},
    {StringId::CheckStepRequestSent, QT_TRANSLATE_NOOP("StringTable", "request sent (%s)")},
    {StringId::CheckStepProxyStatus, QT_TRANSLATE_NOOP("StringTable", "the proxy answered: %s")},
    {StringId::CheckStepScheme, QT_TRANSLATE_NOOP("StringTable", "authentication used: %s")},
    {StringId::CheckStepOffered, QT_TRANSLATE_NOOP("StringTable", "authentication offered: %s")},
    {StringId::CheckStepTunnelOpen, QT_TRANSLATE_NOOP("StringTable", "tunnel open")},
    {StringId::CheckStepFailed, QT_TRANSLATE_NOOP("StringTable", "failed: %s")},
    {StringId::CheckStepWon, QT_TRANSLATE_NOOP("StringTable", "chosen")},
    {StringId::CheckStepClosed,
     QT_TRANSLATE_NOOP("StringTable", "closed, another route was chosen")},
    {StringId::CheckStepKeyExchangeDone, QT_TRANSLATE_NOOP("StringTable", "key exchange done")},
    {StringId::CheckStepKeyExchangeFailed, QT_TRANSLATE_NOOP("StringTable", "key exchange failed")},
    {StringId::CheckStepTriedFirst,
     QT_TRANSLATE_NOOP("StringTable", "tried first: it worked last time")},
    {StringId::CheckStepProxyState, QT_TRANSLATE_NOOP("StringTable", "proxy step: %s")},
    {StringId::CheckStepTlsDone, QT_TRANSLATE_NOOP("StringTable", "TLS established: %s")},
    {StringId::CheckStepTlsFailed, QT_TRANSLATE_NOOP("StringTable", "TLS failed: %s")},
    {StringId::ConnectionTestTlsFailed,
     QT_TRANSLATE_NOOP("StringTable", "The TLS connection to the server failed: %s")},
    {StringId::FailureRouteTls, QT_TRANSLATE_NOOP("StringTable", "TLS connection to %s")},
    {StringId::FailureCauseTlsCertificateExpired,
     QT_TRANSLATE_NOOP("StringTable", "the server's certificate has expired")},
    {StringId::FailureCauseTlsCertificateNotYetValid,
     QT_TRANSLATE_NOOP("StringTable", "the server's certificate is not valid yet")},
    {StringId::FailureCauseTlsUnknownIssuer,
     QT_TRANSLATE_NOOP("StringTable",
                       "the server's certificate is not issued by a trusted authority")},
    {StringId::FailureCauseTlsNameMismatch,
     QT_TRANSLATE_NOOP("StringTable", "the server's certificate is for another name or address")},
    {StringId::FailureCauseTlsPinMismatch,
     QT_TRANSLATE_NOOP("StringTable",
                       "the server's public key does not match the pinned key (tls_pin)")},
    {StringId::FailureCauseTlsProtocolTooOld,
     QT_TRANSLATE_NOOP("StringTable", "the server offers only a TLS version older than 1.2")},
    {StringId::FailureCauseTlsHandshakeFailed,
     QT_TRANSLATE_NOOP("StringTable", "the TLS handshake failed")},
    // ---- reconnection ----
    {StringId::ReconnectingIn,
     QT_TRANSLATE_NOOP("StringTable", "Connection lost \u2014 reconnecting in %s s")},
    {StringId::ReconnectingNow,
     QT_TRANSLATE_NOOP("StringTable", "Connection lost \u2014 reconnecting...")},
    {StringId::Reconnected, QT_TRANSLATE_NOOP("StringTable", "Reconnected")},
    {StringId::ReconnectCancelled,
     QT_TRANSLATE_NOOP("StringTable",
                       "Connection lost \u2014 not reconnecting. File > Exit ends the console.")},
    {StringId::ReconnectSignInAgain,
     QT_TRANSLATE_NOOP("StringTable", "Connection lost \u2014 please sign in again.")},
    {StringId::ReconnectNowButton, QT_TRANSLATE_NOOP("StringTable", "Reconnect now")},
    {StringId::ReconnectCancelButton, QT_TRANSLATE_NOOP("StringTable", "Cancel")},
    {StringId::ReconnectAutomatically, QT_TRANSLATE_NOOP("StringTable", "Reconnect automatically")},
    {StringId::KeyringLocked,
     QT_TRANSLATE_NOOP("StringTable",
                       "The keyring is locked, so the saved password could not be read. Unlock the "
                       "keyring, or type the password.")},
    {StringId::KeyringRefused,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "The keyring is locked or refused the password, so it was saved in %s instead.")},
    {StringId::PasswordsInKeyring,
     QT_TRANSLATE_NOOP("StringTable", "Saved passwords are kept in the desktop keyring.")},
    {StringId::PasswordsInFile,
     QT_TRANSLATE_NOOP("StringTable",
                       "No keyring is available: saved passwords are stored in the file %s.")},
    {StringId::NoticeReady, QT_TRANSLATE_NOOP("StringTable", "Code %s is ready")},
    {StringId::NoticeConnected, QT_TRANSLATE_NOOP("StringTable", "Code %s is connected")},
    {StringId::NoticeEnded, QT_TRANSLATE_NOOP("StringTable", "Code %s has ended")},
    {StringId::TraySignedIn, QT_TRANSLATE_NOOP("StringTable", "Ostiva Manager: signed in")},
    {StringId::TrayReconnecting, QT_TRANSLATE_NOOP("StringTable", "Ostiva Manager: reconnecting")},
    {StringId::TraySignedOut, QT_TRANSLATE_NOOP("StringTable", "Ostiva Manager: signed out")},
    {StringId::FailureCauseKerberosNoTicket,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "no Kerberos ticket for the proxy, and no proxy user name and password to get one")},
    {StringId::FailureCauseKerberosTicketExpired,
     QT_TRANSLATE_NOOP("StringTable",
                       "the Kerberos ticket has expired; sign in to the domain again (kinit)")},
    {StringId::FailureCauseKerberosPasswordRefused,
     QT_TRANSLATE_NOOP("StringTable",
                       "the Kerberos server refused the proxy user name or password")},
    {StringId::FailureCauseKerberosPrincipalUnknown,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "the Kerberos server does not know the proxy (no service principal HTTP@proxy host)")},
    {StringId::FailureCauseKerberosUnreachable,
     QT_TRANSLATE_NOOP("StringTable", "the Kerberos server cannot be reached")},
    {StringId::FailureCauseNegotiateFailed,
     QT_TRANSLATE_NOOP("StringTable", "the Kerberos (Negotiate) exchange with the proxy failed")},
};

}  // namespace

// Linear search in table order, so the first matching row wins and the cost grows with the table.
// The returned pointer is a string literal, valid for the whole run. An id with no row, such as
// PlainText, which has none, gives nullptr.
const char* UiSourceText(StringId id) {
    // Iterates the array by reference, so no row is copied and the order is the order written
    // above.
    for (const Entry& entry : kEntries) {
        if (entry.id == id) return entry.source;
    }
    // Null rather than an empty string lets a caller tell a missing id from a text that is
    // present. UiText turns it into an empty QString.
    return nullptr;
}

// Lists every id that has a source text, one per row, in table order. This lets a caller, such as
// the test against util/StringTable, walk all translatable ids without knowing the table.
QList<StringId> UiTextIds() {
    // A new list is built on every call, and nothing is cached between calls.
    QList<StringId> ids;
    // Appends in table order, so the nth id returned matches the nth row.
    for (const Entry& entry : kEntries) ids.append(entry.id);
    return ids;
}

// Looks up the source, translates it and fills in the argument. For example, ConnectionFailed with
// the argument "timeout" finds "Cannot connect to the server. (%s)". With no translation
// installed, it becomes "Cannot connect to the server. (timeout)". With a translation installed,
// the translated text takes the argument at its own conversion.
QString UiText(StringId id, const QString& argument) {
    // PlainText skips the table, the translation and the formatter, and returns the argument
    // verbatim. Text already built elsewhere can travel under this id, and a percent sign in it is
    // never read as a conversion.
    if (id == StringId::PlainText) return argument;
    // Only ids with a row in kEntries get past this point.
    const char* source = UiSourceText(id);
    // An id without a row yields an empty string, so nothing reaches translate or the formatter.
    if (source == nullptr) return QString();
    // The context must be "StringTable", the same as in every QT_TRANSLATE_NOOP above, because Qt
    // looks translations up by context and source together. When no installed translator has the
    // pair, translate returns the source text itself. The result then goes to the formatter as
    // UTF-16 and is converted back to a QString.
    const QString text = QCoreApplication::translate("StringTable", source);
    // The argument goes in by the run-time checked formatter: a translation
    // with a stray conversion cannot read what is not there.
    return QString::fromStdU16String(
        FormatWide(text.toStdU16String(), {argument.toStdU16String()}));
}

}  // namespace ostiva
