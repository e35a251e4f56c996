<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About helper</source>
        <translation>About helper</translation>
    </message>
    <message>
        <source>helper, Version 1.0</source>
        <translation>helper, Version 1.0</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CHelperDlg</name>
    <message>
        <source>My Information</source>
        <translation>My Information</translation>
    </message>
    <message>
        <source>Company : </source>
        <translation>Company : </translation>
    </message>
    <message>
        <source>Helper ID : </source>
        <translation>Helper ID : </translation>
    </message>
    <message>
        <source>Expiration Date :</source>
        <translation>Expiration Date :</translation>
    </message>
    <message>
        <source>Customer URL :</source>
        <translation>Customer URL :</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Begin Time : </source>
        <translation>Begin Time : </translation>
    </message>
    <message>
        <source>End Time : </source>
        <translation>End Time : </translation>
    </message>
    <message>
        <source>IP : </source>
        <translation>IP : </translation>
    </message>
    <message>
        <source>O/S : </source>
        <translation>O/S : </translation>
    </message>
    <message>
        <source>Name : </source>
        <translation>Name : </translation>
    </message>
    <message>
        <source>E-mail : </source>
        <translation>E-mail : </translation>
    </message>
    <message>
        <source>Phone : </source>
        <translation>Phone : </translation>
    </message>
    <message>
        <source>Memo : </source>
        <translation>Memo : </translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Access Code</source>
        <translation>Access Code</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>The number of today&apos;s connection : </source>
        <translation>The number of today&apos;s connection : </translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Visit Homepage</source>
        <translation>Visit Homepage</translation>
    </message>
    <message>
        <source>Create Code</source>
        <translation>Create Code</translation>
    </message>
    <message>
        <source>Delete Code</source>
        <translation>Delete Code</translation>
    </message>
    <message>
        <source>Connection History</source>
        <translation>Connection History</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Dravik</source>
        <translation>Dravik</translation>
    </message>
    <message>
        <source>Solvene</source>
        <translation>Solvene</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About helper...</source>
        <translation>&amp;About helper...</translation>
    </message>
    <message>
        <source>Ostiva Login</source>
        <translation>Ostiva Login</translation>
    </message>
    <message>
        <source>Please enter your ID/Password.</source>
        <translation>Please enter your ID/Password.</translation>
    </message>
    <message>
        <source>Please enter ID.</source>
        <translation>Please enter ID.</translation>
    </message>
    <message>
        <source>Please enter PW.</source>
        <translation>Please enter PW.</translation>
    </message>
    <message>
        <source>Login already. Do you login forcely?</source>
        <translation>Login already. Do you login forcely?</translation>
    </message>
    <message>
        <source>Your account was expired.(expired date : %s) Please contact administrator.</source>
        <translation>Your account was expired.(expired date : %s) Please contact administrator.</translation>
    </message>
    <message>
        <source>Wrong ID/PW</source>
        <translation>Wrong ID/PW</translation>
    </message>
    <message>
        <source>Signed in elsewhere. Sign out.</source>
        <translation>Signed in elsewhere. Sign out.</translation>
    </message>
    <message>
        <source>Ostiva</source>
        <translation>Ostiva</translation>
    </message>
    <message>
        <source>Fast &amp; Easy Remote Assistance Software</source>
        <translation>Fast &amp; Easy Remote Assistance Software</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Do you want to exit?</source>
        <translation>Do you want to exit?</translation>
    </message>
    <message>
        <source>You can create code limit 12.</source>
        <translation>You can create code limit 12.</translation>
    </message>
    <message>
        <source>Ostiva Setting</source>
        <translation>Ostiva Setting</translation>
    </message>
    <message>
        <source>You can change serveral settings for the helper.</source>
        <translation>You can change serveral settings for the helper.</translation>
    </message>
    <message>
        <source>Ostiva Report</source>
        <translation>Ostiva Report</translation>
    </message>
    <message>
        <source>You can search your remote assistance histories.</source>
        <translation>You can search your remote assistance histories.</translation>
    </message>
    <message>
        <source>The connection has been lost. Please relogin.</source>
        <translation>The connection has been lost. Please relogin.</translation>
    </message>
    <message>
        <source>There is a viewer already connected. Would you reconnect?</source>
        <translation>There is a viewer already connected. Would you reconnect?</translation>
    </message>
    <message>
        <source>It is connected session. If you delete it, the session is disconnected. Do you want to delete?</source>
        <translation>It is connected session. If you delete it, the session is disconnected. Do you want to delete?</translation>
    </message>
    <message>
        <source>Cannot connect to the server. (%s)</source>
        <translation>Cannot connect to the server. (%s)</translation>
    </message>
    <message>
        <source>The ID is too long. Please enter at most 47 characters.</source>
        <translation>The ID is too long. Please enter at most 47 characters.</translation>
    </message>
    <message>
        <source>The password is too long. Please enter at most 47 characters.</source>
        <translation>The password is too long. Please enter at most 47 characters.</translation>
    </message>
    <message>
        <source>The viewer could not be started. (%s)</source>
        <translation>The viewer could not be started. (%s)</translation>
    </message>
    <message>
        <source>The page could not be opened. (%s)</source>
        <translation>The page could not be opened. (%s)</translation>
    </message>
    <message>
        <source>The login was cancelled.</source>
        <translation>The login was cancelled.</translation>
    </message>
    <message>
        <source>direct connection to %s</source>
        <translation>direct connection to %s</translation>
    </message>
    <message>
        <source>HTTP proxy %s</source>
        <translation>HTTP proxy %s</translation>
    </message>
    <message>
        <source>SOCKS4 proxy %s</source>
        <translation>SOCKS4 proxy %s</translation>
    </message>
    <message>
        <source>SOCKS5 proxy %s</source>
        <translation>SOCKS5 proxy %s</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>the connection was refused</source>
        <translation>the connection was refused</translation>
    </message>
    <message>
        <source>no answer within the time limit</source>
        <translation>no answer within the time limit</translation>
    </message>
    <message>
        <source>the network or host cannot be reached</source>
        <translation>the network or host cannot be reached</translation>
    </message>
    <message>
        <source>the host name cannot be resolved</source>
        <translation>the host name cannot be resolved</translation>
    </message>
    <message>
        <source>no proxy host is set</source>
        <translation>no proxy host is set</translation>
    </message>
    <message>
        <source>the proxy refused the tunnel (status %s)</source>
        <translation>the proxy refused the tunnel (status %s)</translation>
    </message>
    <message>
        <source>the proxy refused the user name or password</source>
        <translation>the proxy refused the user name or password</translation>
    </message>
    <message>
        <source>the proxy asks for a user name and password, and none is set</source>
        <translation>the proxy asks for a user name and password, and none is set</translation>
    </message>
    <message>
        <source>the proxy asks for an authentication method that is not supported</source>
        <translation>the proxy asks for an authentication method that is not supported</translation>
    </message>
    <message>
        <source>a name or credential is too long for the proxy request</source>
        <translation>a name or credential is too long for the proxy request</translation>
    </message>
    <message>
        <source>the answer of the proxy cannot be read</source>
        <translation>the answer of the proxy cannot be read</translation>
    </message>
    <message>
        <source>the answer of the proxy is too large</source>
        <translation>the answer of the proxy is too large</translation>
    </message>
    <message>
        <source>the connection was closed</source>
        <translation>the connection was closed</translation>
    </message>
    <message>
        <source>sending failed</source>
        <translation>sending failed</translation>
    </message>
    <message>
        <source>the system could not open a connection</source>
        <translation>the system could not open a connection</translation>
    </message>
    <message>
        <source>The settings could not be saved to %s.</source>
        <translation>The settings could not be saved to %s.</translation>
    </message>
    <message>
        <source>not tried: this port answered as an HTTP proxy (status %s), not as SOCKS</source>
        <translation>not tried: this port answered as an HTTP proxy (status %s), not as SOCKS</translation>
    </message>
    <message>
        <source>Testing the connection...</source>
        <translation>Testing the connection...</translation>
    </message>
    <message>
        <source>The server was reached through: %s</source>
        <translation>The server was reached through: %s</translation>
    </message>
    <message>
        <source>No route reached the server: %s</source>
        <translation>No route reached the server: %s</translation>
    </message>
    <message>
        <source>The key exchange with the server failed through: %s</source>
        <translation>The key exchange with the server failed through: %s</translation>
    </message>
    <message>
        <source>name resolved</source>
        <translation>name resolved</translation>
    </message>
    <message>
        <source>started</source>
        <translation>started</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>request sent (%s)</source>
        <translation>request sent (%s)</translation>
    </message>
    <message>
        <source>the proxy answered: %s</source>
        <translation>the proxy answered: %s</translation>
    </message>
    <message>
        <source>authentication used: %s</source>
        <translation>authentication used: %s</translation>
    </message>
    <message>
        <source>authentication offered: %s</source>
        <translation>authentication offered: %s</translation>
    </message>
    <message>
        <source>tunnel open</source>
        <translation>tunnel open</translation>
    </message>
    <message>
        <source>failed: %s</source>
        <translation>failed: %s</translation>
    </message>
    <message>
        <source>chosen</source>
        <translation>chosen</translation>
    </message>
    <message>
        <source>closed, another route was chosen</source>
        <translation>closed, another route was chosen</translation>
    </message>
    <message>
        <source>key exchange done</source>
        <translation>key exchange done</translation>
    </message>
    <message>
        <source>key exchange failed</source>
        <translation>key exchange failed</translation>
    </message>
    <message>
        <source>tried first: it worked last time</source>
        <translation>tried first: it worked last time</translation>
    </message>
    <message>
        <source>proxy step: %s</source>
        <translation>proxy step: %s</translation>
    </message>
    <message>
        <source>TLS connection to %s</source>
        <translation>TLS connection to %s</translation>
    </message>
    <message>
        <source>TLS established: %s</source>
        <translation>TLS established: %s</translation>
    </message>
    <message>
        <source>TLS failed: %s</source>
        <translation>TLS failed: %s</translation>
    </message>
    <message>
        <source>The TLS connection to the server failed: %s</source>
        <translation>The TLS connection to the server failed: %s</translation>
    </message>
    <message>
        <source>the server&apos;s certificate has expired</source>
        <translation>the server&apos;s certificate has expired</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not valid yet</source>
        <translation>the server&apos;s certificate is not valid yet</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not issued by a trusted authority</source>
        <translation>the server&apos;s certificate is not issued by a trusted authority</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is for another name or address</source>
        <translation>the server&apos;s certificate is for another name or address</translation>
    </message>
    <message>
        <source>the server&apos;s public key does not match the pinned key (tls_pin)</source>
        <translation>the server&apos;s public key does not match the pinned key (tls_pin)</translation>
    </message>
    <message>
        <source>the server offers only a TLS version older than 1.2</source>
        <translation>the server offers only a TLS version older than 1.2</translation>
    </message>
    <message>
        <source>the TLS handshake failed</source>
        <translation>the TLS handshake failed</translation>
    </message>
    <message>
        <source>Connection lost — reconnecting in %s s</source>
        <translation>Connection lost — reconnecting in %s s</translation>
    </message>
    <message>
        <source>Connection lost — reconnecting...</source>
        <translation>Connection lost — reconnecting...</translation>
    </message>
    <message>
        <source>Reconnected</source>
        <translation>Reconnected</translation>
    </message>
    <message>
        <source>Connection lost — not reconnecting. File &gt; Exit ends the console.</source>
        <translation>Connection lost — not reconnecting. File &gt; Exit ends the console.</translation>
    </message>
    <message>
        <source>Connection lost — please sign in again.</source>
        <translation>Connection lost — please sign in again.</translation>
    </message>
    <message>
        <source>Reconnect now</source>
        <translation>Reconnect now</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Reconnect automatically</source>
        <translation>Reconnect automatically</translation>
    </message>
    <message>
        <source>The keyring is locked, so the saved password could not be read. Unlock the keyring, or type the password.</source>
        <translation>The keyring is locked, so the saved password could not be read. Unlock the keyring, or type the password.</translation>
    </message>
    <message>
        <source>The keyring is locked or refused the password, so it was saved in %s instead.</source>
        <translation>The keyring is locked or refused the password, so it was saved in %s instead.</translation>
    </message>
    <message>
        <source>Saved passwords are kept in the desktop keyring.</source>
        <translation>Saved passwords are kept in the desktop keyring.</translation>
    </message>
    <message>
        <source>No keyring is available: saved passwords are stored in the file %s.</source>
        <translation>No keyring is available: saved passwords are stored in the file %s.</translation>
    </message>
    <message>
        <source>Code %s is ready</source>
        <translation>Code %s is ready</translation>
    </message>
    <message>
        <source>Code %s is connected</source>
        <translation>Code %s is connected</translation>
    </message>
    <message>
        <source>Code %s has ended</source>
        <translation>Code %s has ended</translation>
    </message>
    <message>
        <source>Ostiva Manager: signed in</source>
        <translation>Ostiva Manager: signed in</translation>
    </message>
    <message>
        <source>Ostiva Manager: reconnecting</source>
        <translation>Ostiva Manager: reconnecting</translation>
    </message>
    <message>
        <source>Ostiva Manager: signed out</source>
        <translation>Ostiva Manager: signed out</translation>
    </message>
    <message>
        <source>no Kerberos ticket for the proxy, and no proxy user name and password to get one</source>
        <translation>no Kerberos ticket for the proxy, and no proxy user name and password to get one</translation>
    </message>
    <message>
        <source>the Kerberos ticket has expired; sign in to the domain again (kinit)</source>
        <translation>the Kerberos ticket has expired; sign in to the domain again (kinit)</translation>
    </message>
    <message>
        <source>the Kerberos server refused the proxy user name or password</source>
        <translation>the Kerberos server refused the proxy user name or password</translation>
    </message>
    <message>
        <source>the Kerberos server does not know the proxy (no service principal HTTP@proxy host)</source>
        <translation>the Kerberos server does not know the proxy (no service principal HTTP@proxy host)</translation>
    </message>
    <message>
        <source>the Kerberos server cannot be reached</source>
        <translation>the Kerberos server cannot be reached</translation>
    </message>
    <message>
        <source>the Kerberos (Negotiate) exchange with the proxy failed</source>
        <translation>the Kerberos (Negotiate) exchange with the proxy failed</translation>
    </message>
</context>
</TS>
