#pragma once
// Kerberos for the Negotiate scheme, through MIT's GSSAPI: the
// credentials (the user's ticket cache as kinit or the desktop login left
// it, KRB5CCNAME honoured; else a ticket got with the proxy user name and
// password, held in memory only) and the security context with the proxy's
// service HTTP@<proxy host>, one token in, one token out. The tokens are the
// Kerberos mechanism's own (an AP-REQ out, the AP-REP of mutual
// authentication back); the handshake puts them in SPNEGO (SpnegoTokens.h).
//
// No I/O of its own beyond what GSSAPI does to reach the KDC, no Base64 and
// no HTTP: the CONNECT handshake carries the tokens.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostiva {

// How a Kerberos step ended. Everything but Ok and Continue is a reason the
// scheme could not be used.
enum class KerberosOutcome {
    Ok,                // a token to send (may be empty) and the context complete
    Continue,          // a token to send; the proxy's answer goes to Continue()
    NoTicket,          // no ticket cache and no user name and password to get one
    TicketExpired,     // the ticket cache holds only expired tickets
    PasswordRefused,   // the KDC refused the user name or password (or does not know the user)
    PrincipalUnknown,  // the KDC does not know the proxy's service principal
    Unreachable,       // no KDC of the realm answered
    Failed,            // any other failure, the proxy's token included
};

class KerberosContext {
  public:
    KerberosContext();
    ~KerberosContext();
    KerberosContext(const KerberosContext&) = delete;
    KerberosContext& operator=(const KerberosContext&) = delete;

    // Credentials from the ticket cache; when it has none (or only expired
    // ones) and `user` and `password` are both set, a fresh ticket for
    // `user`: "name@REALM" as given, "DOMAIN\name" as name@DOMAIN (the
    // domain upper-cased), a plain name in the default realm.
    KerberosOutcome AcquireCredentials(std::string_view user, std::string_view password);

    // The first token for the service HTTP@`proxyHost`.
    KerberosOutcome Start(std::string_view proxyHost, std::vector<uint8_t>* token);
    // The next token for the proxy's `input`; Ok once the context is
    // complete (the proxy's final token verified).
    KerberosOutcome Continue(std::span<const uint8_t> input, std::vector<uint8_t>* token);

    bool complete() const { return complete_; }
    // Whether the credentials came from the user name and password.
    bool fromPassword() const { return fromPassword_; }
    // GSSAPI's words for the last failure, for the trace (never a secret).
    const std::string& detail() const { return detail_; }

    // The Kerberos principal for a proxy user ID (the mapping above).
    static std::string PrincipalFor(std::string_view user);

  private:
    struct Handles;
    KerberosOutcome Step(std::span<const uint8_t> input, std::vector<uint8_t>* token);
    KerberosOutcome Failure(uint32_t major, uint32_t minor, std::string_view what);

    std::unique_ptr<Handles> handles_;
    bool complete_ = false;
    bool fromPassword_ = false;
    std::string detail_;
};

const char* KerberosOutcomeName(KerberosOutcome outcome);

}  // namespace ostiva
