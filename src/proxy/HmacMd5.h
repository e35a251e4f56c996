#pragma once
// HMAC-MD5 (RFC 2104) on the project's own MD5, for the NTLMv2 responses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace ostiva {

using Md5Digest16 = std::array<uint8_t, 16>;

// HMAC-MD5 of the concatenation of `parts` under `key` (a key over 64 bytes
// is hashed first, as RFC 2104 asks).
Md5Digest16 HmacMd5(std::span<const uint8_t> key,
                    std::initializer_list<std::span<const uint8_t>> parts);

}  // namespace ostiva
