// NTLMv2: HMAC-MD5, the responses against the protocol document's example,
// the Type 3 that carries them, and reading the target information of a
// Type 2 (hostile forms included).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "proxy/Base64.h"
#include "proxy/HmacMd5.h"
#include "proxy/NtlmMessages.h"
#include "proxy/NtlmV2Responses.h"
#include "unit/proxy/Hex.h"

using namespace ostiva;
using ostiva::test::FromHex;
using ostiva::test::ToHex;

namespace {

// Copies the characters of `text` as raw bytes, with no terminator, for HMAC keys and message
// parts.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Reads a little-endian 32-bit value at `at`; the caller keeps at + 4 within m.
uint32_t Read32(const std::vector<uint8_t>& m, size_t at) {
    return uint32_t(m[at]) | (uint32_t(m[at + 1]) << 8) | (uint32_t(m[at + 2]) << 16) |
           (uint32_t(m[at + 3]) << 24);
}
// The 16-bit form of Read32, also little-endian, used for the length fields of the Type 3.
uint16_t Read16(const std::vector<uint8_t>& m, size_t at) {
    return uint16_t(m[at] | (m[at + 1] << 8));
}

// MS-NLMP 4.2.4: the AV pairs NetBIOS domain "Domain", NetBIOS computer
// "Server" and the end pair.
const std::vector<uint8_t> kTargetInfo =
    FromHex("02000c00 44006f006d00610069006e00 01000c00 530065007200760065007200 00000000");
// Goes at bytes 24 to 31 of every Type 2 built by Type2, so the parsed challenge can be compared
// with it.
const NtlmChallenge kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const NtlmClientChallenge kClientChallenge = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};

// A Type 2 with the given flags and target information behind a 48-byte
// header (offset 48 unless `offset` says otherwise).
std::vector<uint8_t> Type2(uint32_t flags, const std::vector<uint8_t>& info, size_t offset = 48) {
    // The hex gives the first 20 bytes; resize pads the header with zeros to 48, where the target
    // information is appended.
    std::vector<uint8_t> m = FromHex("4e544c4d53535000 02000000 0000000030000000");
    m.resize(48, 0);
    // The flags go at bytes 20 to 23, least significant byte first.
    for (int i = 0; i < 4; ++i) m[20 + i] = static_cast<uint8_t>(flags >> (8 * i));
    std::memcpy(m.data() + 24, kServerChallenge.data(), 8);
    // Length and maximum length of the target information, both 16-bit little-endian at 40 and 42:
    // kTargetInfo's 36 bytes give 36 and 0.
    m[40] = m[42] = static_cast<uint8_t>(info.size());
    m[41] = m[43] = static_cast<uint8_t>(info.size() >> 8);
    // The offset is written as given even when it points outside the message, while the bytes are
    // always appended at 48; this is how the hostile cases are built.
    for (int i = 0; i < 4; ++i) m[44 + i] = static_cast<uint8_t>(offset >> (8 * i));
    m.insert(m.end(), info.begin(), info.end());
    return m;
}

}  // namespace

// RFC 2202's HMAC-MD5 cases: short key, text key, and a key longer than the
// block that is hashed first.
TEST(HmacMd5, MatchesTheRfc2202KnownAnswers) {
    // First case: a 16-byte key of 0x0b.
    std::vector<uint8_t> key1(16, 0x0b);
    EXPECT_EQ(ToHex(HmacMd5(key1, {Bytes("Hi There")}).data(), 16),
              "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(
        ToHex(HmacMd5(Bytes("Jefe"), {Bytes("what do ya want "), Bytes("for nothing?")}).data(),
              16),
        "750c783e6ab0b503eaa86e310a5db738")
        << "the text in two parts hashes as one";
    // 80 bytes is more than MD5's 64-byte block, so the key is hashed down before use.
    std::vector<uint8_t> longKey(80, 0xaa);
    EXPECT_EQ(ToHex(HmacMd5(longKey, {Bytes("Test Using Larger Than Block-Size Key - "
                                            "Hash Key First")})
                        .data(),
                    16),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

// MS-NLMP 4.2.4: user "User", domain "Domain", password "Password", time 0.
TEST(NtlmV2Responses, MatchTheNtlmV2ExampleOfTheProtocolDocument) {
    NtlmHash owf = NtlmOwfV2("Password", "User", "Domain");
    EXPECT_EQ(ToHex(owf.data(), 16), "0c868a403bfd7a93a3001ef22ef02e3f");
    EXPECT_EQ(NtlmOwfV2("Password", "user", "Domain"), owf) << "the user name is upper-cased";
    EXPECT_NE(NtlmOwfV2("Password", "User", "DOMAIN"), owf) << "the domain is not";

    // Time 0 and the fixed client challenge make every byte of the answer predictable.
    NtlmV2Answer answer = MakeNtlmV2Answer(owf, kServerChallenge, kClientChallenge, 0, kTargetInfo);
    EXPECT_EQ(ToHex(answer.ntResponse.data(), 16), "68cd0ab851e51c96aabc927bebef6a1c")
        << "NTProofStr";
    // The LMv2 response is a 16-byte HMAC followed by the 8-byte client challenge, seen here as
    // the trailing aa bytes.
    EXPECT_EQ(ToHex(answer.lmResponse.data(), 24),
              "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    EXPECT_EQ(ToHex(answer.sessionBaseKey.data(), 16), "8de40ccadbc14a82f15cb0ad0de95ca3");
    // The blob behind the proof: versions, time, client challenge, the
    // target information and the zero ends.
    EXPECT_EQ(ToHex(answer.ntResponse.data() + 16, answer.ntResponse.size() - 16),
              "0101000000000000"
              "0000000000000000"
              "aaaaaaaaaaaaaaaa"
              "00000000" +
                  ToHex(kTargetInfo) + "00000000");
}

// The Type 2 flags 0x00808201 include the target-information bit; the Type 3 must carry them plus
// 0x00080000.
TEST(NtlmV2Responses, TheType3CarriesThemWithTheVersion2Flags) {
    auto type2 = ReadNtlmType2Message(Base64Encode(Type2(0x00808201, kTargetInfo)));
    ASSERT_TRUE(type2.ok()) << DescribeCodecError(type2.error);
    NtlmIdentity identity{"Domain", "User", "COMPUTER", "Password"};
    auto type3 = MakeNtlmType3V2(identity, type2.value, kClientChallenge, 0);
    ASSERT_TRUE(type3.ok());
    const std::vector<uint8_t>& m = type3.value;
    EXPECT_EQ(Read32(m, 60), 0x00888201u);
    // The three names in UTF-16 follow the 64-byte header: 12 bytes for Domain, 8 for User, 16 for
    // COMPUTER, 36 in all.
    const size_t names = 12 + 8 + 16;
    // The LM response: 24 bytes, at 64 + 36 = 100.
    EXPECT_EQ(Read16(m, 12), 24);
    EXPECT_EQ(Read32(m, 16), 64 + names);
    // The NT response is the 16-byte proof plus a 32-byte blob frame plus the target information:
    // 48 + 36 = 84.
    EXPECT_EQ(Read16(m, 20), 48 + kTargetInfo.size());
    // The NT response follows the LM response: 100 + 24 = 124.
    EXPECT_EQ(Read32(m, 24), 64 + names + 24);
    EXPECT_EQ(Read32(m, 56), m.size()) << "the empty session key sits at the end";
    // 64 + 36 + 24 + 84 = 208 bytes, with nothing after the NT response.
    EXPECT_EQ(m.size(), 64 + names + 24 + 48 + kTargetInfo.size());
    // Reading through the offsets checks that they point at the right bytes, not only that the
    // bytes are somewhere.
    EXPECT_EQ(ToHex(m.data() + Read32(m, 16), 24),
              "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    EXPECT_EQ(ToHex(m.data() + Read32(m, 24), 16), "68cd0ab851e51c96aabc927bebef6a1c");

    // Every answer has a fresh client challenge.
    EXPECT_NE(NtlmRandomClientChallenge(), NtlmRandomClientChallenge());
}

TEST(NtlmType2, TargetInformationIsReadOnlyWithItsFlagAndInsideTheMessage) {
    auto with = ReadNtlmType2Message(Base64Encode(Type2(0x00808201, kTargetInfo)));
    ASSERT_TRUE(with.ok());
    EXPECT_EQ(with.value.targetInfo, kTargetInfo);
    EXPECT_EQ(with.value.challenge, kServerChallenge);

    // Without the flag the field is not looked at: NTLMv1 follows.
    auto without = ReadNtlmType2Message(Base64Encode(Type2(0x00008201, kTargetInfo, 4000)));
    // An offset of 4000 would be out of bounds, yet the read succeeds because without the flag the
    // field is never looked at.
    ASSERT_TRUE(without.ok());
    EXPECT_TRUE(without.value.targetInfo.empty());

    // A 32-byte Type 2 without the flag is still a challenge.
    std::vector<uint8_t> short32 = Type2(0x8201, {});
    // 32 bytes end right after the server challenge at 24 to 31.
    short32.resize(32);
    EXPECT_TRUE(ReadNtlmType2Message(Base64Encode(short32)).ok());

    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        CodecError error;
    };
    // The flag is set but the message stops at 40, before the length and offset fields at 40 to
    // 47.
    std::vector<uint8_t> shortHeader = Type2(0x00808201, {});
    shortHeader.resize(40);
    std::vector<uint8_t> cut = Type2(0x00808201, kTargetInfo);
    cut.pop_back();
    // The same length and offset, the message cut one byte short.
    cut[40] = cut[42] = static_cast<uint8_t>(kTargetInfo.size());
    // Near 2^32, 0xFFFFFFF0 + 36 wraps to 20 in 32-bit arithmetic, yet this case still expects the
    // error.
    const Case cases[] = {
        {"flag without the field", shortHeader, CodecError::NtlmTargetInfoOutOfBounds},
        {"offset inside the header", Type2(0x00808201, kTargetInfo, 40),
         CodecError::NtlmTargetInfoOutOfBounds},
        {"offset past the end", Type2(0x00808201, kTargetInfo, 4000),
         CodecError::NtlmTargetInfoOutOfBounds},
        {"offset near 2^32", Type2(0x00808201, kTargetInfo, 0xFFFFFFF0),
         CodecError::NtlmTargetInfoOutOfBounds},
        {"length past the end", cut, CodecError::NtlmTargetInfoOutOfBounds},
    };
    // Each case must fail with exactly this error, not with just any failure.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadNtlmType2Message(Base64Encode(c.message)).error, c.error) << c.what;
    }
}

TEST(NtlmType2, AvPairsGiveTheTimestampOrAClearError) {
    // kTargetInfo holds only pairs 2, 1 and the end pair, so the result is 0 and not an error.
    EXPECT_EQ(NtlmTargetTimestamp(kTargetInfo).value, 0u) << "no timestamp pair";
    // The value of pair 7 is read little-endian: bytes 08 down to 01 give 0x0102030405060708.
    auto stamped = NtlmTargetTimestamp(FromHex("07000800 0807060504030201 00000000"));
    ASSERT_TRUE(stamped.ok());
    EXPECT_EQ(stamped.value, 0x0102030405060708u);

    struct Case {
        const char* what;
        const char* hex;
    };
    // A header takes 4 bytes and a timestamp 8; the last case's end pair claims 4 value bytes with
    // only 2 left.
    const Case cases[] = {
        {"empty", ""},
        {"no end pair", "02000c00 44006f006d00610069006e00"},
        {"pair overruns the field", "02000d00 44006f006d00610069006e00 00000000"},
        {"half a pair header", "020000"},
        {"timestamp of 4 bytes", "07000400 01020304 00000000"},
        {"end pair overruns", "00000400 0000"},
    };
    // Every one of these malformed forms gives the same error, the empty field included.
    for (const Case& c : cases) {
        EXPECT_EQ(NtlmTargetTimestamp(FromHex(c.hex)).error, CodecError::NtlmTargetInfoMalformed)
            << c.what;
    }
}
