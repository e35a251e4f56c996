/*
 * Drives a client-side Kerberos login to a proxy through GSSAPI. AcquireCredentials fills the
 * shared Handles with credentials, from the ticket cache first and else from a user name and
 * password. Start then imports the proxy's HTTP service name and makes the first token, and
 * Continue feeds each proxy token back through Step until the context completes. Every failure
 * goes through Failure, which records GSSAPI's text in detail_ and maps the status to a
 * KerberosOutcome through Classify. Handles frees whichever GSSAPI handles were set when the
 * object is destroyed.
 */
#include "proxy/KerberosContext.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5/krb5.h>

#include <cctype>

namespace ostiva {
namespace {

// Kerberos 5 (1.2.840.113554.1.2.2), not GSSAPI's SPNEGO mechanism: the
// mechanism's own error codes then reach Classify (GSSAPI's SPNEGO layer
// renumbers them, and would hide why a ticket failed). The handshake wraps
// the tokens in SPNEGO itself.
gss_OID_desc kKerberos = {9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02")};

// Wraps the view without copying, so the text must outlive the buffer; the const_cast is only
// there because gss_buffer_desc holds a non-const pointer.
gss_buffer_desc Buffer(std::string_view text) {
    return {text.size(), const_cast<char*>(text.data())};
}

// Joins every message GSSAPI has for one status with "; ": gss_display_status hands them out one
// per call and sets context back to 0 after the last, and an error ends the loop with what was
// gathered so far.
std::string DisplayStatus(uint32_t status, int type) {
    std::string text;
    OM_uint32 context = 0, minor = 0;
    do {
        gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
        if (GSS_ERROR(gss_display_status(&minor, status, type, GSS_C_NO_OID, &context, &message))) {
            break;
        }
        if (!text.empty()) text += "; ";
        text.append(static_cast<const char*>(message.value), message.length);
        gss_release_buffer(&minor, &message);
    } while (context != 0);
    return text;
}

// The reason a GSSAPI failure stands for, from the Kerberos error under it.
KerberosOutcome Classify(uint32_t major, uint32_t minor) {
    // An expired credential shows in the major status itself, so it is decided before the minor
    // code is looked at.
    if (GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED) {
        return KerberosOutcome::TicketExpired;
    }
    // The minor status is the Kerberos library's signed error code carried in an unsigned word;
    // the cast through int32_t turns it back so the krb5 constants compare equal.
    switch (static_cast<krb5_error_code>(static_cast<int32_t>(minor))) {
        case KRB5KRB_AP_ERR_TKT_EXPIRED:
            return KerberosOutcome::TicketExpired;
        case KRB5KDC_ERR_PREAUTH_FAILED:
        case KRB5KRB_AP_ERR_BAD_INTEGRITY:
        case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
        case KRB5KDC_ERR_KEY_EXP:
            return KerberosOutcome::PasswordRefused;
        case KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN:
            return KerberosOutcome::PrincipalUnknown;
        case KRB5_KDC_UNREACH:
        case KRB5_REALM_UNKNOWN:
        case KRB5_REALM_CANT_RESOLVE:
            return KerberosOutcome::Unreachable;
        case KRB5_FCC_NOFILE:
        case KRB5_CC_NOTFOUND:
            return KerberosOutcome::NoTicket;
        default:
            break;
    }
    // No Kerberos code matched: a major NO_CRED still means no ticket, and anything else is
    // Failed.
    if (GSS_ROUTINE_ERROR(major) == GSS_S_NO_CRED) return KerberosOutcome::NoTicket;
    return KerberosOutcome::Failed;
}

}  // namespace

// The GSSAPI handles one login shares across its calls, kept out of the header so it needs no
// GSSAPI includes; each starts at its "none" value so the destructor frees only what was set.
struct KerberosContext::Handles {
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_name_t target = GSS_C_NO_NAME;

    // Deletes the context before releasing the name and credentials it was built from.
    ~Handles() {
        OM_uint32 minor = 0;
        if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
        if (target != GSS_C_NO_NAME) gss_release_name(&minor, &target);
        if (credentials != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &credentials);
    }
};

KerberosContext::KerberosContext() : handles_(std::make_unique<Handles>()) {}
KerberosContext::~KerberosContext() = default;

std::string KerberosContext::PrincipalFor(std::string_view user) {
    if (user.find('@') != std::string_view::npos) return std::string(user);
    size_t backslash = user.find('\\');
    if (backslash == std::string_view::npos) return std::string(user);
    std::string realm(user.substr(0, backslash));
    for (char& c : realm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string(user.substr(backslash + 1)) + "@" + realm;
}

KerberosOutcome KerberosContext::Failure(uint32_t major, uint32_t minor, std::string_view what) {
    // detail_ is replaced, not appended to, so it holds only the latest failure; the mechanism's
    // text is added only for a nonzero minor status.
    detail_ = std::string(what) + ": " + DisplayStatus(major, GSS_C_GSS_CODE);
    if (minor != 0) detail_ += " (" + DisplayStatus(minor, GSS_C_MECH_CODE) + ")";
    return Classify(major, minor);
}

KerberosOutcome KerberosContext::AcquireCredentials(std::string_view user,
                                                    std::string_view password) {
    // Limits every acquisition to the Kerberos mechanism alone.
    gss_OID_set_desc mechs = {1, &kKerberos};
    OM_uint32 minor = 0, lifetime = 0;
    // GSS_C_NO_NAME asks for the ticket cache's default principal; lifetime receives the seconds
    // the credentials still have.
    OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs,
                                       GSS_C_INITIATE, &handles_->credentials, nullptr, &lifetime);
    KerberosOutcome fromCache = KerberosOutcome::Ok;
    if (GSS_ERROR(major)) {
        fromCache = Failure(major, minor, "ticket cache");
    } else if (lifetime == 0) {
        detail_ = "ticket cache: the tickets have expired";
        fromCache = KerberosOutcome::TicketExpired;
    }
    if (fromCache == KerberosOutcome::Ok) return fromCache;
    // Drops any handle the cache attempt left, so the password attempt does not overwrite it
    // without release.
    if (handles_->credentials != GSS_C_NO_CREDENTIAL) {
        gss_release_cred(&minor, &handles_->credentials);
    }
    // No usable cache: the proxy user name and password, when both are set.
    if (user.empty() || password.empty()) {
        // A generic cache failure with no password to fall back on is reported as NoTicket; a
        // specific reason such as TicketExpired or Unreachable is kept.
        return fromCache == KerberosOutcome::Failed ? KerberosOutcome::NoTicket : fromCache;
    }
    std::string principal = PrincipalFor(user);
    gss_buffer_desc nameBuffer = Buffer(principal);
    gss_name_t name = GSS_C_NO_NAME;
    // Imported as a Kerberos principal name, so the "name@REALM" form from PrincipalFor is parsed
    // as principal and realm.
    major = gss_import_name(&minor, &nameBuffer, GSS_KRB5_NT_PRINCIPAL_NAME, &name);
    if (GSS_ERROR(major)) return Failure(major, minor, "user name");
    gss_buffer_desc secret = Buffer(password);
    major =
        gss_acquire_cred_with_password(&minor, name, &secret, GSS_C_INDEFINITE, &mechs,
                                       GSS_C_INITIATE, &handles_->credentials, nullptr, nullptr);
    // A separate status word keeps minor holding the acquisition's status for Failure.
    OM_uint32 ignored = 0;
    // The name is released whether or not the password was accepted.
    gss_release_name(&ignored, &name);
    if (GSS_ERROR(major)) return Failure(major, minor, "ticket with the password");
    // Set only here, after a successful password acquisition.
    fromPassword_ = true;
    return KerberosOutcome::Ok;
}

KerberosOutcome KerberosContext::Start(std::string_view proxyHost, std::vector<uint8_t>* token) {
    // Host-based service form: "HTTP@" plus the host names the HTTP service on that host, which
    // GSSAPI maps to a principal.
    std::string service = "HTTP@" + std::string(proxyHost);
    gss_buffer_desc nameBuffer = Buffer(service);
    OM_uint32 minor = 0;
    OM_uint32 major =
        gss_import_name(&minor, &nameBuffer, GSS_C_NT_HOSTBASED_SERVICE, &handles_->target);
    if (GSS_ERROR(major)) return Failure(major, minor, "service name");
    // An empty input makes Step pass no input token, as the first call must.
    return Step({}, token);
}

KerberosOutcome KerberosContext::Continue(std::span<const uint8_t> input,
                                          std::vector<uint8_t>* token) {
    // Guards against calls before Start; the first Step is what creates the context.
    if (handles_->context == GSS_C_NO_CONTEXT) {
        detail_ = "no context to continue";
        return KerberosOutcome::Failed;
    }
    return Step(input, token);
}

KerberosOutcome KerberosContext::Step(std::span<const uint8_t> input, std::vector<uint8_t>* token) {
    gss_buffer_desc in = {input.size(), const_cast<void*>(static_cast<const void*>(input.data()))};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    // Mutual authentication: the proxy's final token, when it sends one,
    // proves it holds the service key.
    OM_uint32 major = gss_init_sec_context(
        &minor, handles_->credentials, &handles_->context, handles_->target, &kKerberos,
        GSS_C_MUTUAL_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS, input.empty() ? GSS_C_NO_BUFFER : &in,
        nullptr, &out, nullptr, nullptr);
    // The output is copied and freed even when GSSAPI failed, so token ends holding whatever
    // GSSAPI produced, possibly nothing.
    token->assign(static_cast<const uint8_t*>(out.value),
                  static_cast<const uint8_t*>(out.value) + out.length);
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &out);
    if (GSS_ERROR(major)) return Failure(major, minor, "security context");
    // complete_ changes only on a non-error status; Continue tells the caller to send token and
    // hand the proxy's answer to Continue.
    complete_ = !(major & GSS_S_CONTINUE_NEEDED);
    return complete_ ? KerberosOutcome::Ok : KerberosOutcome::Continue;
}

// Short names for the trace; "?" only for a value outside the enumeration.
const char* KerberosOutcomeName(KerberosOutcome outcome) {
    switch (outcome) {
        case KerberosOutcome::Ok:
            return "ok";
        case KerberosOutcome::Continue:
            return "continue";
        case KerberosOutcome::NoTicket:
            return "no ticket";
        case KerberosOutcome::TicketExpired:
            return "ticket expired";
        case KerberosOutcome::PasswordRefused:
            return "password refused";
        case KerberosOutcome::PrincipalUnknown:
            return "proxy principal unknown";
        case KerberosOutcome::Unreachable:
            return "KDC unreachable";
        case KerberosOutcome::Failed:
            return "failed";
    }
    return "?";
}

}  // namespace ostiva
