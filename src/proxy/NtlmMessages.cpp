/*
 * Builds and reads the NTLM messages of a handshake: MakeNtlmIdentity splits a user ID into domain
 * and user, MakeNtlmType1 writes the opening message, ReadNtlmType2Message takes the server's
 * Base64 challenge apart, and MakeNtlmType3 or MakeNtlmType3V2 answers it with LM and NT responses
 * or NTLMv2 responses. Each builder first runs CheckIdentity, so names or a password over their
 * limits fail before any message is made. Multi-byte fields are little-endian, written and read by
 * the Put and Read helpers.
 */
#include "proxy/NtlmMessages.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "proxy/Base64.h"
#include "proxy/Des.h"
#include "proxy/Md4.h"
#include "proxy/NtlmV2Responses.h"
#include "util/Utf.h"

namespace ostiva {
namespace {

constexpr uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint32_t kType1Flags = 0xB203;  // UNICODE OEM NTLM OEM_DOMAIN OEM_WORKSTATION ALWAYS_SIGN
constexpr uint32_t kType3Flags = 0x8201;  // UNICODE NTLM ALWAYS_SIGN
// UNICODE NTLM ALWAYS_SIGN EXTENDED_SESSIONSECURITY TARGET_INFO
constexpr uint32_t kType3V2Flags = 0x00888201;
// Shortest Type 2 accepted: enough to hold the type word, flags at 20 and the challenge from 24.
constexpr size_t kType2MinBytes = 32;
// Bytes needed before the target information field can be read, its length sitting at 40 and its
// offset at 44.
constexpr size_t kType2TargetInfoHeader = 48;
// LM hashing uses at most 14 password bytes, NT hashing at most 128 UTF-16 units.
constexpr size_t kLmPasswordBytes = 14;
constexpr size_t kNtPasswordUnits = 128;

// Writes the low 16 bits, low byte first; higher bits are dropped.
void Put16(std::vector<uint8_t>& message, size_t at, size_t value) {
    message[at] = static_cast<uint8_t>(value);
    message[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& message, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) message[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A security buffer: length, maximum length (the same) and offset.
void PutField(std::vector<uint8_t>& message, size_t at, size_t length, size_t offset) {
    Put16(message, at, length);
    Put16(message, at + 2, length);
    Put32(message, at + 4, static_cast<uint32_t>(offset));
}

uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
           (uint32_t(bytes[at + 3]) << 24);
}

// Each UTF-16 unit becomes two bytes, low byte first; surrogate pairs pass through as two units.
std::vector<uint8_t> Utf16Le(std::u16string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

// Only a to z change, so every other byte, UTF-8 sequences included, stays as it is.
std::string UpperAsciiLetters(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

CodecError CheckIdentity(const NtlmIdentity& identity) {
    for (const std::string* name : {&identity.domain, &identity.user, &identity.workstation}) {
        // Name limits count UTF-16 units after conversion, while the password limit counts its
        // bytes.
        if (FromUtf8(*name).size() > kNtlmMaxNameUnits) return CodecError::NtlmNameTooLong;
    }
    if (identity.password.size() > kNtlmMaxPasswordBytes) return CodecError::NtlmPasswordTooLong;
    return CodecError::None;
}

// The Type 3 around its two responses (the layout in NtlmMessages.h).
std::vector<uint8_t> BuildType3(const NtlmIdentity& identity, std::span<const uint8_t> lm,
                                std::span<const uint8_t> nt, uint32_t flags) {
    std::vector<uint8_t> domain = Utf16Le(FromUtf8(identity.domain));
    std::vector<uint8_t> user = Utf16Le(FromUtf8(identity.user));
    std::vector<uint8_t> workstation = Utf16Le(FromUtf8(identity.workstation));

    const size_t names = domain.size() + user.size() + workstation.size();
    // Example: "CORP", "bob" and "PC" take 8, 6 and 4 bytes, so names is 18; with two 24-byte
    // responses lm sits at 82, nt at 106 and end is 130.
    const size_t end = 64 + names + lm.size() + nt.size();
    std::vector<uint8_t> message(end, 0);
    std::memcpy(message.data(), kSignature, 8);
    Put32(message, 8, 3);
    // Offsets follow the data's order after the 64-byte header: domain, user, workstation, then lm
    // and nt.
    PutField(message, 12, lm.size(), 64 + names);
    PutField(message, 20, nt.size(), 64 + names + lm.size());
    PutField(message, 28, domain.size(), 64);
    PutField(message, 36, user.size(), 64 + domain.size());
    PutField(message, 44, workstation.size(), 64 + domain.size() + user.size());
    // The session key field is empty and points at the message's end.
    PutField(message, 52, 0, end);
    Put32(message, 60, flags);

    size_t at = 64;
    for (const auto* part : {&domain, &user, &workstation}) {
        // An empty name has no storage to copy from.
        if (!part->empty()) std::memcpy(message.data() + at, part->data(), part->size());
        at += part->size();
    }
    std::memcpy(message.data() + at, lm.data(), lm.size());
    std::memcpy(message.data() + at + lm.size(), nt.data(), nt.size());
    return message;
}

}  // namespace

CodecResult<NtlmIdentity> MakeNtlmIdentity(std::string_view userId, std::string_view password,
                                           std::string_view hostName) {
    NtlmIdentity identity;
    // Without a backslash the whole ID is the user and the domain is the literal "DOMAIN".
    if (userId.find('\\') == std::string_view::npos) {
        identity.domain = "DOMAIN";
        identity.user = userId;
    } else {
        std::vector<std::string_view> parts;
        bool lastPartBeforeSeparator = false;
        size_t i = 0;
        // Collects at most two non-empty parts, skipping every backslash between them, so a
        // doubled backslash counts as one and anything after the second part is ignored.
        while (i < userId.size() && parts.size() < 2) {
            if (userId[i] == '\\') {
                ++i;
                continue;
            }
            size_t end = userId.find('\\', i);
            if (end == std::string_view::npos) end = userId.size();
            parts.push_back(userId.substr(i, end - i));
            lastPartBeforeSeparator = end < userId.size();
            i = end;
        }
        if (parts.size() == 2) {
            identity.domain = parts[0];
            identity.user = parts[1];
        } else if (parts.size() == 1 && lastPartBeforeSeparator) {
            identity.domain = parts[0];
        } else {
            identity.domain = "DOMAIN";
            if (!parts.empty()) identity.user = parts[0];
        }
    }
    identity.password = password;
    // The workstation is the host name with its ASCII letters upper-cased.
    identity.workstation = UpperAsciiLetters(hostName);
    if (CodecError error = CheckIdentity(identity); error != CodecError::None) {
        return CodecResult<NtlmIdentity>::Fail(error);
    }
    return CodecResult<NtlmIdentity>::Ok(std::move(identity));
}

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed buffer keeps a terminator even when the name is cut;
    // any failure yields an empty name.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

CodecResult<std::vector<uint8_t>> MakeNtlmType1(const NtlmIdentity& identity) {
    using Result = CodecResult<std::vector<uint8_t>>;
    if (CodecError error = CheckIdentity(identity); error != CodecError::None) {
        return Result::Fail(error);
    }
    const std::string& workstation = identity.workstation;
    const std::string& domain = identity.domain;
    // Domain and workstation go in as their raw bytes, not UTF-16: the workstation at 32, the
    // domain right after it.
    std::vector<uint8_t> message(32 + workstation.size() + domain.size(), 0);
    std::memcpy(message.data(), kSignature, 8);
    Put32(message, 8, 1);
    Put32(message, 12, kType1Flags);
    PutField(message, 16, domain.size(), 32 + workstation.size());
    PutField(message, 24, workstation.size(), 32);
    std::memcpy(message.data() + 32, workstation.data(), workstation.size());
    std::memcpy(message.data() + 32 + workstation.size(), domain.data(), domain.size());
    return Result::Ok(std::move(message));
}

CodecResult<NtlmType2> ReadNtlmType2Message(std::string_view base64) {
    using Result = CodecResult<NtlmType2>;
    // The length limit is checked before decoding, so an oversized token is refused undecoded, and
    // the decoded size is checked again.
    if (base64.size() > kNtlmMaxTokenChars) return Result::Fail(CodecError::NtlmWordTooLong);
    std::vector<uint8_t> message = Base64Decode(base64);
    if (message.size() > kNtlmMaxType2Bytes) return Result::Fail(CodecError::NtlmType2TooLong);
    if (message.size() < kType2MinBytes) return Result::Fail(CodecError::NtlmType2TooShort);
    if (std::memcmp(message.data(), kSignature, 8) != 0) {
        return Result::Fail(CodecError::NtlmType2BadSignature);
    }
    if (Read32(message, 8) != 2) return Result::Fail(CodecError::NtlmType2WrongType);
    NtlmType2 type2;
    // The challenge bytes start at 24 and the flags word is at 20.
    std::memcpy(type2.challenge.data(), message.data() + 24, type2.challenge.size());
    type2.flags = Read32(message, 20);
    if (type2.flags & kNtlmFlagTargetInfo) {
        if (message.size() < kType2TargetInfoHeader) {
            return Result::Fail(CodecError::NtlmTargetInfoOutOfBounds);
        }
        size_t length = Read16(message, 40);
        size_t offset = Read32(message, 44);
        // Inside the message and clear of its header.
        if (length > 0 && (offset < kType2TargetInfoHeader || offset > message.size() ||
                           length > message.size() - offset)) {
            return Result::Fail(CodecError::NtlmTargetInfoOutOfBounds);
        }
        type2.targetInfo.assign(message.begin() + static_cast<ptrdiff_t>(offset),
                                message.begin() + static_cast<ptrdiff_t>(offset + length));
        if (length == 0) type2.targetInfo.clear();
    }
    return Result::Ok(std::move(type2));
}

// Keeps only the challenge, for responses that need no target information.
CodecResult<NtlmChallenge> ReadNtlmType2(std::string_view base64) {
    auto type2 = ReadNtlmType2Message(base64);
    if (!type2.ok()) return CodecResult<NtlmChallenge>::Fail(type2.error);
    return CodecResult<NtlmChallenge>::Ok(type2.value.challenge);
}

NtlmHash NtlmLmHash(std::string_view password) {
    uint8_t key[kLmPasswordBytes] = {};
    // Takes at most 14 bytes, ASCII letters upper-cased, leaving the rest of the key zero.
    for (size_t i = 0; i < kLmPasswordBytes && i < password.size(); ++i) {
        char c = password[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        key[i] = static_cast<uint8_t>(c);
    }
    static const uint8_t kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    NtlmHash hash;
    // Each 7-byte half of the key encrypts the same eight fixed bytes, giving the two 8-byte
    // halves of the hash.
    DesEncrypt7(kMagic, key, hash.data());
    DesEncrypt7(kMagic, key + 7, hash.data() + 8);
    return hash;
}

NtlmHash NtlmNtHash(std::string_view password) {
    std::u16string wide = FromUtf8(password);
    // The UTF-16 password goes through CutUtf16 with the 128-unit limit before MD4 hashes its
    // little-endian bytes.
    std::vector<uint8_t> bytes = Utf16Le(CutUtf16(wide, kNtPasswordUnits));
    NtlmHash hash;
    Md4Digest(bytes.data(), bytes.size(), hash.data());
    return hash;
}

NtlmResponse MakeNtlmResponse(const NtlmHash& hash, const NtlmChallenge& challenge) {
    // The 16-byte hash padded with five zero bytes to 21 makes three 7-byte DES keys, each
    // encrypting the challenge into 8 of the 24 response bytes.
    uint8_t keys[21] = {};
    std::memcpy(keys, hash.data(), hash.size());
    NtlmResponse response;
    for (int i = 0; i < 3; ++i) {
        DesEncrypt7(challenge.data(), keys + 7 * i, response.data() + 8 * i);
    }
    return response;
}

CodecResult<std::vector<uint8_t>> MakeNtlmType3(const NtlmIdentity& identity,
                                                const NtlmChallenge& challenge) {
    if (CodecError error = CheckIdentity(identity); error != CodecError::None) {
        return CodecResult<std::vector<uint8_t>>::Fail(error);
    }
    NtlmResponse lm = MakeNtlmResponse(NtlmLmHash(identity.password), challenge);
    NtlmResponse nt = MakeNtlmResponse(NtlmNtHash(identity.password), challenge);
    return CodecResult<std::vector<uint8_t>>::Ok(BuildType3(identity, lm, nt, kType3Flags));
}

CodecResult<std::vector<uint8_t>> MakeNtlmType3V2(const NtlmIdentity& identity,
                                                  const NtlmType2& type2,
                                                  const std::array<uint8_t, 8>& clientChallenge,
                                                  uint64_t time) {
    using Result = CodecResult<std::vector<uint8_t>>;
    if (CodecError error = CheckIdentity(identity); error != CodecError::None) {
        return Result::Fail(error);
    }
    // The NTLMv2 key comes from password, user and domain; the answer mixes in both challenges,
    // the time and the server's target information.
    NtlmHash owf = NtlmOwfV2(identity.password, identity.user, identity.domain);
    NtlmV2Answer answer =
        MakeNtlmV2Answer(owf, type2.challenge, clientChallenge, time, type2.targetInfo);
    return Result::Ok(BuildType3(identity, answer.lmResponse, answer.ntResponse, kType3V2Flags));
}

// Walks the target information's entries (16-bit id, 16-bit length, then the value) up to the end
// entry and returns the timestamp entry's value, the last one if several, or 0 when there is none.
// Running out of bytes before the end entry is malformed.
CodecResult<uint64_t> NtlmTargetTimestamp(std::span<const uint8_t> targetInfo) {
    using Result = CodecResult<uint64_t>;
    constexpr uint16_t kEnd = 0, kTimestamp = 7;
    uint64_t timestamp = 0;
    size_t at = 0;
    while (true) {
        // at never passes the size, because each length is checked before it is skipped, so this
        // subtraction cannot wrap.
        if (targetInfo.size() - at < 4) return Result::Fail(CodecError::NtlmTargetInfoMalformed);
        uint16_t id = Read16(targetInfo, at);
        uint16_t length = Read16(targetInfo, at + 2);
        at += 4;
        if (targetInfo.size() - at < length) {
            return Result::Fail(CodecError::NtlmTargetInfoMalformed);
        }
        if (id == kEnd) return Result::Ok(timestamp);
        if (id == kTimestamp) {
            if (length != 8) return Result::Fail(CodecError::NtlmTargetInfoMalformed);
            timestamp = 0;
            // Reads the 8 value bytes from the last one down, so they form a little-endian number.
            for (int i = 7; i >= 0; --i) timestamp = (timestamp << 8) | targetInfo[at + i];
        }
        at += length;
    }
}

}  // namespace ostiva
