/*
 * Implements MD5: Md5Compress folds one 16-word block into the four-word state, and Md5Digest runs
 * the Md5 class's Update and Final over a whole buffer in one call. The two Md5Hex overloads turn
 * that digest into 32 lowercase hex digits, one writing into a caller's 33-byte array and the
 * other returning a string.
 */
#include "proxy/Md5.h"

#include <cstring>

namespace ostiva {
namespace detail {
namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts per round; step i uses kShift[i / 16][i % 4], so each round cycles through its
// four amounts.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void Md5Compress::operator()(uint32_t state[4], const uint32_t block[16]) const {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int word;
        // Four rounds of 16 steps, each with its own mixing function and order of message words.
        // Example: step 17 is round 1, takes word (5 * 17 + 1) % 16 = 6 and rotates by
        // kShift[1][1] = 9.
        int round = i / 16;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                word = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                word = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                word = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                word = (7 * i) % 16;
                break;
        }
        // Each step computes one new word; the others move along, new a, c and d taking the old d,
        // b and c.
        uint32_t next = b + RotateLeft(a + f + kSine[i] + block[word], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added onto the incoming state, not stored in its place.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace detail

void Md5Digest(const void* data, size_t length, uint8_t out[16]) {
    Md5 md5;
    md5.Update(data, length);
    md5.Final(out);
}

char* Md5Hex(const char* text, char out[33]) {
    // A null text gives null and leaves out untouched.
    if (text == nullptr) return nullptr;
    uint8_t digest[16];
    Md5Digest(text, std::strlen(text), digest);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first: byte 0x3f becomes "3f".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    out[32] = '\0';
    return out;
}

std::string Md5Hex(std::string_view text) {
    uint8_t digest[16];
    Md5Digest(text.data(), text.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace ostiva
