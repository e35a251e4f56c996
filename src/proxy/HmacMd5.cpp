/*
 * Computes HMAC-MD5. The key is fitted into one 64-byte block and XORed with the inner and outer
 * pad bytes. The inner pad and the message parts, fed in order as if concatenated, are hashed
 * first; the outer pad and that inner digest are hashed last.
 */
#include "proxy/HmacMd5.h"

#include <cstring>

#include "proxy/Md5.h"

namespace ostiva {
namespace {
constexpr size_t kBlock = 64;
}  // namespace

Md5Digest16 HmacMd5(std::span<const uint8_t> key,
                    std::initializer_list<std::span<const uint8_t>> parts) {
    uint8_t block[kBlock] = {};
    // A key over 64 bytes becomes its 16-byte MD5, and a shorter key is copied as it is. Either
    // way the rest of the block stays zero.
    if (key.size() > kBlock) {
        Md5Digest(key.data(), key.size(), block);
    } else if (!key.empty()) {
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t inner[kBlock], outer[kBlock];
    for (size_t i = 0; i < kBlock; ++i) {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    Md5 innerHash;
    innerHash.Update(inner, kBlock);
    for (std::span<const uint8_t> part : parts) innerHash.Update(part.data(), part.size());
    uint8_t innerDigest[16];
    innerHash.Final(innerDigest);

    Md5 outerHash;
    outerHash.Update(outer, kBlock);
    // The outer hash covers only the outer pad and the 16-byte inner digest, never the message
    // itself.
    outerHash.Update(innerDigest, sizeof innerDigest);
    Md5Digest16 out;
    outerHash.Final(out.data());
    return out;
}

}  // namespace ostiva
