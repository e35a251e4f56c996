#pragma once
// The NTLM version 2 responses: the NTOWFv2 key of user and domain, the NT
// response (NTProofStr and the blob it proves), the LMv2 response and the
// session base key. HMAC-MD5 throughout; no I/O and no message framing.
//
// The blob (the "temp" the NT proof is made over), little-endian:
//   0  1  response version 1      16 8  client challenge
//   1  1  highest version 1       24 4  zero
//   2  6  zero                    28 n  target information from the Type 2
//   8  8  time (FILETIME)         28+n 4 zero

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "proxy/NtlmMessages.h"

namespace ostiva {

using NtlmClientChallenge = std::array<uint8_t, 8>;

struct NtlmV2Answer {
    std::vector<uint8_t> ntResponse;  // NTProofStr (16 bytes) then the blob
    NtlmResponse lmResponse;          // HMAC (16 bytes) then the client challenge
    NtlmHash sessionBaseKey;
};

// NTOWFv2: HMAC-MD5 under the NT hash of the password over the UTF-16LE of
// the upper-cased user name followed by the domain as given. Upper-casing
// covers a-z only (a name of other letters is sent as typed).
NtlmHash NtlmOwfV2(std::string_view password, std::string_view user, std::string_view domain);

// The responses to `serverChallenge` for `targetInfo` (the AV pairs as the
// Type 2 carried them) at `time` (100 ns since 1601-01-01 UTC).
NtlmV2Answer MakeNtlmV2Answer(const NtlmHash& owfV2, const NtlmChallenge& serverChallenge,
                              const NtlmClientChallenge& clientChallenge, uint64_t time,
                              std::span<const uint8_t> targetInfo);

// Now as a FILETIME, and eight random bytes from the system.
uint64_t NtlmFileTimeNow();
NtlmClientChallenge NtlmRandomClientChallenge();

}  // namespace ostiva
