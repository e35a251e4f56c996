#include "proxy/SpnegoTokens.h"

#include <algorithm>
#include <optional>

namespace ostiva {
namespace {

// DER tags of the SPNEGO messages.
constexpr uint8_t kApplication0 = 0x60;  // the GSS-API InitialContextToken framing
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kEnumerated = 0x0A;
constexpr uint8_t kNegTokenInit = 0xA0;  // [0]
constexpr uint8_t kNegTokenResp = 0xA1;  // [1]
constexpr uint8_t kField0 = 0xA0, kField1 = 0xA1, kField2 = 0xA2;

// 1.3.6.1.5.5.2 and 1.2.840.113554.1.2.2 as DER contents, and Kerberos
// under the number 1.2.840.48018.1.2.2 that Windows acceptors may answer
// with.
constexpr uint8_t kSpnegoOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x02};
constexpr uint8_t kKerberosOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02};
constexpr uint8_t kWindowsKerberosOid[] = {0x2A, 0x86, 0x48, 0x82, 0xF7, 0x12, 0x01, 0x02, 0x02};

bool IsKerberos(std::span<const uint8_t> oid) {
    return std::ranges::equal(oid, kKerberosOid) || std::ranges::equal(oid, kWindowsKerberosOid);
}

void AppendLength(std::vector<uint8_t>* out, size_t length) {
    if (length < 0x80) {
        out->push_back(static_cast<uint8_t>(length));
        return;
    }
    uint8_t bytes[sizeof(size_t)];
    int count = 0;
    for (size_t rest = length; rest != 0; rest >>= 8) bytes[count++] = uint8_t(rest & 0xFF);
    out->push_back(static_cast<uint8_t>(0x80 | count));
    while (count > 0) out->push_back(bytes[--count]);
}

// tag, length, contents.
std::vector<uint8_t> Element(uint8_t tag, std::span<const uint8_t> contents) {
    std::vector<uint8_t> out{tag};
    AppendLength(&out, contents.size());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::span<const uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads DER elements from a byte range that may end at any point.
class DerReader {
  public:
    explicit DerReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return bytes_.empty(); }
    uint8_t PeekTag() const { return bytes_.empty() ? 0 : bytes_[0]; }

    // The contents of the next element when its tag is `tag`; nothing when
    // the tag differs or a length runs past the end.
    std::optional<std::span<const uint8_t>> Read(uint8_t tag) {
        if (bytes_.size() < 2 || bytes_[0] != tag) return std::nullopt;
        size_t length = bytes_[1];
        size_t header = 2;
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            // Four length bytes cover far more than a Negotiate header holds.
            if (count == 0 || count > 4 || bytes_.size() < 2 + count) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[2 + i];
            header += count;
        }
        if (length > bytes_.size() - header) return std::nullopt;
        std::span<const uint8_t> contents = bytes_.subspan(header, length);
        bytes_ = bytes_.subspan(header + length);
        return contents;
    }

  private:
    std::span<const uint8_t> bytes_;
};

// Inside an explicitly tagged field: exactly one element of `tag`.
std::optional<std::span<const uint8_t>> ReadField(std::span<const uint8_t> field, uint8_t tag) {
    DerReader inner(field);
    auto contents = inner.Read(tag);
    if (!contents || !inner.AtEnd()) return std::nullopt;
    return contents;
}

CodecResult<SpnegoAnswer> Malformed() {
    return CodecResult<SpnegoAnswer>::Fail(CodecError::SpnegoReplyMalformed);
}

}  // namespace

std::vector<uint8_t> WrapSpnegoInit(std::span<const uint8_t> kerberosToken) {
    std::vector<uint8_t> mechList = Element(kSequence, Element(kOid, kKerberosOid));
    std::vector<uint8_t> fields =
        Join({Element(kField0, mechList), Element(kField2, Element(kOctetString, kerberosToken))});
    std::vector<uint8_t> negTokenInit = Element(kNegTokenInit, Element(kSequence, fields));
    return Element(kApplication0, Join({Element(kOid, kSpnegoOid), negTokenInit}));
}

std::vector<uint8_t> WrapSpnegoResponse(std::span<const uint8_t> kerberosToken) {
    std::vector<uint8_t> fields = Element(kField2, Element(kOctetString, kerberosToken));
    return Element(kNegTokenResp, Element(kSequence, fields));
}

CodecResult<SpnegoAnswer> ReadSpnegoAnswer(std::span<const uint8_t> token) {
    SpnegoAnswer answer;
    if (!token.empty() && token[0] == kApplication0) {
        // The mechanism's own framing: Kerberos answered without SPNEGO.
        answer.kerberosToken.assign(token.begin(), token.end());
        return CodecResult<SpnegoAnswer>::Ok(std::move(answer));
    }
    DerReader outer(token);
    auto resp = outer.Read(kNegTokenResp);
    if (!resp || !outer.AtEnd()) return Malformed();
    DerReader body(*resp);
    auto sequence = body.Read(kSequence);
    if (!sequence || !body.AtEnd()) return Malformed();

    // negState [0], supportedMech [1], responseToken [2], mechListMIC [3],
    // each optional and in that order.
    DerReader fields(*sequence);
    uint8_t lastTag = 0;
    while (!fields.AtEnd()) {
        const uint8_t tag = fields.PeekTag();
        if (tag < kField0 || tag > 0xA3 || tag <= lastTag) return Malformed();
        lastTag = tag;
        auto field = fields.Read(tag);
        if (!field) return Malformed();
        if (tag == kField0) {
            auto state = ReadField(*field, kEnumerated);
            if (!state || state->size() != 1 || (*state)[0] > 3) return Malformed();
            answer.state = static_cast<SpnegoState>((*state)[0]);
        } else if (tag == kField1) {
            auto mech = ReadField(*field, kOid);
            if (!mech) return Malformed();
            // Only Kerberos was offered; an acceptor choosing anything else
            // is answering someone else.
            if (!IsKerberos(*mech)) return Malformed();
        } else if (tag == kField2) {
            auto inner = ReadField(*field, kOctetString);
            if (!inner) return Malformed();
            answer.kerberosToken.assign(inner->begin(), inner->end());
        } else if (!ReadField(*field, kOctetString)) {
            return Malformed();
        }
    }
    return CodecResult<SpnegoAnswer>::Ok(std::move(answer));
}

}  // namespace ostiva
