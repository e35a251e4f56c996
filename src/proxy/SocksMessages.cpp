/*
 * Builds the client's SOCKS4/4a and SOCKS5 messages and judges each proxy reply from however many
 * of its bytes have arrived. The builders return a CodecResult that fails before any byte is
 * written when the target's name cannot go on the wire. The checkers take the bytes received so
 * far and return a verdict along with the full length the reply needs, so a caller keeps reading
 * while the verdict is Incomplete. A SOCKS5 exchange runs greeting, method reply, an optional
 * user/password request and reply, then the connect request and reply; SOCKS4 is one request and
 * one reply.
 */
#include "proxy/SocksMessages.h"

namespace ostiva {
namespace {

constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kAddressIPv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIPv6 = 4;

// The name as it goes on the wire, when the target has no address.
CodecError CheckName(const SocksTarget& target) {
    // A target with an address never sends its name, so the name is not checked at all then.
    // Otherwise the checks run in order (empty, too long, embedded NUL) and the first that fails
    // is the error.
    if (target.address) return CodecError::None;
    if (target.name.empty()) return CodecError::SocksNameEmpty;
    if (target.name.size() > kSocksMaxNameBytes) return CodecError::SocksNameTooLong;
    if (target.name.find('\0') != std::string::npos) return CodecError::SocksNameHasNul;
    return CodecError::None;
}

// Network byte order, high byte first: port 1080 (0x0438) goes out as 0x04, 0x38.
void PutPort(std::vector<uint8_t>& out, uint16_t port) {
    out.push_back(static_cast<uint8_t>(port >> 8));
    out.push_back(static_cast<uint8_t>(port));
}

SocksReplyCheck Verdict(SocksVerdict verdict, size_t length, uint8_t code = 0) {
    return SocksReplyCheck{verdict, length, code};
}

}  // namespace

CodecResult<std::vector<uint8_t>> MakeSocks4Request(const SocksTarget& target) {
    using Result = CodecResult<std::vector<uint8_t>>;
    if (CodecError error = CheckName(target); error != CodecError::None) return Result::Fail(error);
    // Version 4 and command CONNECT, then the port, then four address bytes and a NUL-ended user
    // id; the 0 pushed after the address ends a user id left empty.
    std::vector<uint8_t> out = {4, kCommandConnect};
    PutPort(out, target.port);
    if (target.address) {
        out.insert(out.end(), target.address->begin(), target.address->end());
        out.push_back(0);
    } else {
        // SOCKS4a: an address of 0.0.0.x tells the proxy to resolve the name.
        out.insert(out.end(), {0, 0, 0, 1, 0});
        out.insert(out.end(), target.name.begin(), target.name.end());
        out.push_back(0);
    }
    return Result::Ok(std::move(out));
}

SocksReplyCheck CheckSocks4Reply(std::span<const uint8_t> received) {
    constexpr size_t kLength = 8;
    // Each byte is judged as soon as it arrives: a first byte other than 0 is Malformed and a code
    // other than 90 is Refused, both before all 8 bytes are in. For example, {0, 91} alone gives
    // Refused with code 91; Granted needs all 8.
    if (received.size() >= 1 && received[0] != 0) return Verdict(SocksVerdict::Malformed, kLength);
    if (received.size() >= 2 && received[1] != kSocks4Granted) {
        return Verdict(SocksVerdict::Refused, kLength, received[1]);
    }
    if (received.size() < kLength) return Verdict(SocksVerdict::Incomplete, kLength);
    return Verdict(SocksVerdict::Granted, kLength, received[1]);
}

std::vector<uint8_t> MakeSocks5Greeting(bool offerUserPassword) {
    // The methods are listed with user/password before none; the proxy picks one of them in its
    // method reply.
    if (offerUserPassword) return {5, 2, kSocks5MethodUserPassword, kSocks5MethodNone};
    return {5, 1, kSocks5MethodNone};
}

SocksReplyCheck CheckSocks5MethodReply(std::span<const uint8_t> received,
                                       bool offeredUserPassword) {
    constexpr size_t kLength = 2;
    if (received.size() >= 1 && received[0] != 5) return Verdict(SocksVerdict::Malformed, kLength);
    if (received.size() < kLength) return Verdict(SocksVerdict::Incomplete, kLength);
    uint8_t method = received[1];
    // A user/password choice counts only when this side offered it. Any other method is Malformed,
    // while the explicit no-acceptable-method code is Refused.
    if (method == kSocks5MethodNone ||
        (method == kSocks5MethodUserPassword && offeredUserPassword)) {
        return Verdict(SocksVerdict::Granted, kLength, method);
    }
    if (method == kSocks5NoAcceptableMethod) return Verdict(SocksVerdict::Refused, kLength, method);
    return Verdict(SocksVerdict::Malformed, kLength, method);
}

CodecResult<std::vector<uint8_t>> MakeSocks5UserPassRequest(std::string_view userId,
                                                            std::string_view password) {
    using Result = CodecResult<std::vector<uint8_t>>;
    if (userId.size() > kSocksMaxCredential) return Result::Fail(CodecError::SocksUserTooLong);
    if (password.size() > kSocksMaxCredential) {
        return Result::Fail(CodecError::SocksPasswordTooLong);
    }
    // Subnegotiation version 1, then each credential as a one-byte length followed by its bytes;
    // an empty user id or password goes out as a zero length byte.
    std::vector<uint8_t> out = {1, static_cast<uint8_t>(userId.size())};
    out.insert(out.end(), userId.begin(), userId.end());
    out.push_back(static_cast<uint8_t>(password.size()));
    out.insert(out.end(), password.begin(), password.end());
    return Result::Ok(std::move(out));
}

SocksReplyCheck CheckSocks5UserPassReply(std::span<const uint8_t> received) {
    constexpr size_t kLength = 2;
    // Only the status byte is judged here, and any non-zero status is Refused with that code.
    if (received.size() < kLength) return Verdict(SocksVerdict::Incomplete, kLength);
    if (received[1] != 0) return Verdict(SocksVerdict::Refused, kLength, received[1]);
    return Verdict(SocksVerdict::Granted, kLength, 0);
}

CodecResult<std::vector<uint8_t>> MakeSocks5ConnectRequest(const SocksTarget& target) {
    using Result = CodecResult<std::vector<uint8_t>>;
    if (CodecError error = CheckName(target); error != CodecError::None) return Result::Fail(error);
    // Reserved whole first: GCC 12 at -O3 misjudges a vector that grows from
    // an initializer list and reports a false overflow in the inserts below.
    std::vector<uint8_t> out;
    out.reserve(3 + 2 + 255 + 2);
    out.insert(out.end(), {5, kCommandConnect, 0});
    if (target.address) {
        out.push_back(kAddressIPv4);
        out.insert(out.end(), target.address->begin(), target.address->end());
    } else {
        out.push_back(kAddressName);
        // The name's length goes in one byte just ahead of the name.
        out.push_back(static_cast<uint8_t>(target.name.size()));
        out.insert(out.end(), target.name.begin(), target.name.end());
    }
    PutPort(out, target.port);
    return Result::Ok(std::move(out));
}

SocksReplyCheck CheckSocks5ConnectReply(std::span<const uint8_t> received) {
    // Enough to see the address type, and for a name its length byte.
    constexpr size_t kTypeKnown = 4;
    constexpr size_t kNameLengthKnown = 5;
    // As in the SOCKS4 check, a bad version or a non-zero reply code is judged from the first two
    // bytes; the length returned then is just the 4 bytes needed to see the address type.
    if (received.size() >= 1 && received[0] != 5) {
        return Verdict(SocksVerdict::Malformed, kTypeKnown);
    }
    if (received.size() >= 2 && received[1] != 0) {
        return Verdict(SocksVerdict::Refused, kTypeKnown, received[1]);
    }
    if (received.size() < kTypeKnown) return Verdict(SocksVerdict::Incomplete, kTypeKnown);

    size_t length;
    switch (received[3]) {
        case kAddressIPv4:
            length = 4 + 4 + 2;
            break;
        case kAddressIPv6:
            length = 4 + 16 + 2;
            break;
        case kAddressName:
            if (received.size() < kNameLengthKnown) {
                return Verdict(SocksVerdict::Incomplete, kNameLengthKnown);
            }
            // The bound address decides the reply's size: a name of 10 bytes gives 4 + 1 + 10 + 2
            // = 17 bytes, an IPv4 reply is 10 bytes and an IPv6 reply 22.
            length = 4 + 1 + received[4] + 2;
            break;
        default:
            return Verdict(SocksVerdict::Malformed, kTypeKnown);
    }
    // Granted carries the whole reply length, so the reply's bytes can be told apart from any that
    // follow it.
    if (received.size() < length) return Verdict(SocksVerdict::Incomplete, length);
    return Verdict(SocksVerdict::Granted, length, 0);
}

}  // namespace ostiva
