#pragma once
// SPNEGO (RFC 4178) around the Kerberos tokens of the Negotiate scheme: the
// console offers Kerberos 5 alone, with its first token, in a NegTokenInit,
// sends any later token in a NegTokenResp, and reads the proxy's
// NegTokenResp for its state and the Kerberos token inside. GSSAPI makes the
// Kerberos tokens themselves (KerberosContext), so each Kerberos failure
// keeps its own reason.
//
// The acceptor's mechListMIC is not checked: with one mechanism offered
// there is no list to downgrade.

#include <cstdint>
#include <span>
#include <vector>

#include "proxy/CodecError.h"

namespace ostiva {

// The first token: NegTokenInit offering Kerberos 5 with `kerberosToken`
// (an AP-REQ) as its optimistic mechanism token, in the GSS-API framing.
std::vector<uint8_t> WrapSpnegoInit(std::span<const uint8_t> kerberosToken);
// A later token: NegTokenResp carrying `kerberosToken`.
std::vector<uint8_t> WrapSpnegoResponse(std::span<const uint8_t> kerberosToken);

enum class SpnegoState {
    AcceptCompleted = 0,
    AcceptIncomplete = 1,
    Reject = 2,
    RequestMic = 3,
    Absent,  // no negState field (or a bare Kerberos token)
};

struct SpnegoAnswer {
    SpnegoState state = SpnegoState::Absent;
    std::vector<uint8_t> kerberosToken;  // empty when the answer carries none
};

// The proxy's answer: a NegTokenResp, or a bare Kerberos token (from an
// acceptor that answers in the mechanism's own framing), taken as it is.
// Every length is checked against what is left; SpnegoReplyMalformed
// otherwise.
CodecResult<SpnegoAnswer> ReadSpnegoAnswer(std::span<const uint8_t> token);

}  // namespace ostiva
