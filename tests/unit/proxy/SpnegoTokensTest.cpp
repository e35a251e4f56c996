// SPNEGO around the Kerberos tokens: the exact DER of what the console
// sends (short and long lengths), the proxy's answers as MIT, Windows and
// bare-Kerberos acceptors give them, and every damaged answer refused
// without reading past its end.

#include <gtest/gtest.h>

#include <vector>

#include "proxy/SpnegoTokens.h"

namespace ostiva {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kKerberosOid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02};
const Bytes kApRep = {0x6F, 0x03, 0xAA, 0xBB, 0xCC};

// A NegTokenResp of negState `state`, Kerberos chosen (`oid`), `token`.
Bytes Answer(uint8_t state, const Bytes& oid, const Bytes& token) {
    Bytes fields = Concat({{0xA0, 0x03, 0x0A, 0x01, state}, {0xA1, uint8_t(oid.size())}, oid});
    Bytes wrapped = Concat({{0x04, uint8_t(token.size())}, token});
    fields = Concat({fields, {0xA2, uint8_t(wrapped.size())}, wrapped});
    Bytes sequence = Concat({{0x30, uint8_t(fields.size())}, fields});
    return Concat({{0xA1, uint8_t(sequence.size())}, sequence});
}

TEST(SpnegoTokens, TheFirstTokenOffersKerberosAloneAroundItsToken) {
    const Bytes expected = {
        0x60, 0x21,                                            // GSS-API framing
        0x06, 0x06, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x02,        // SPNEGO
        0xA0, 0x17, 0x30, 0x15,                                // NegTokenInit
        0xA0, 0x0D, 0x30, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48,  // mechTypes: Kerberos 5
        0x86, 0xF7, 0x12, 0x01, 0x02, 0x02,                    //
        0xA2, 0x04, 0x04, 0x02, 0x41, 0x42,                    // mechToken "AB"
    };
    EXPECT_EQ(WrapSpnegoInit(Bytes{0x41, 0x42}), expected);

    // A ticket with its authorization data runs to kilobytes: long-form
    // lengths, each counted right.
    Bytes ticket(300, 0x5A);
    Bytes init = WrapSpnegoInit(ticket);
    ASSERT_EQ(init.size(), 4u + 8 + 4 + 4 + 15 + 4 + 4 + ticket.size());
    EXPECT_EQ((Bytes{init[0], init[1], init[2], init[3]}), (Bytes{0x60, 0x82, 0x01, 0x53}));
    EXPECT_EQ((Bytes(init.end() - 304, init.end() - 300)), (Bytes{0x04, 0x82, 0x01, 0x2C}));

    EXPECT_EQ(WrapSpnegoResponse(Bytes{0x41}),
              (Bytes{0xA1, 0x07, 0x30, 0x05, 0xA2, 0x03, 0x04, 0x01, 0x41}));
}

TEST(SpnegoTokens, AnswersOfTheKnownAcceptorsAreRead) {
    auto completed = ReadSpnegoAnswer(Answer(0, kKerberosOid, kApRep));
    ASSERT_TRUE(completed.ok());
    EXPECT_EQ(completed.value.state, SpnegoState::AcceptCompleted);
    EXPECT_EQ(completed.value.kerberosToken, kApRep);

    // Windows names Kerberos by its own number.
    const Bytes windowsOid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x82, 0xF7, 0x12, 0x01, 0x02, 0x02};
    auto windows = ReadSpnegoAnswer(Answer(1, windowsOid, kApRep));
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ(windows.value.state, SpnegoState::AcceptIncomplete);

    auto reject = ReadSpnegoAnswer(Bytes{0xA1, 0x07, 0x30, 0x05, 0xA0, 0x03, 0x0A, 0x01, 0x02});
    ASSERT_TRUE(reject.ok());
    EXPECT_EQ(reject.value.state, SpnegoState::Reject);
    EXPECT_TRUE(reject.value.kerberosToken.empty());

    // An acceptor answering in Kerberos' own framing.
    const Bytes bare = {0x60, 0x03, 0x06, 0x01, 0x00};
    auto raw = ReadSpnegoAnswer(bare);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.value.state, SpnegoState::Absent);
    EXPECT_EQ(raw.value.kerberosToken, bare);
}

TEST(SpnegoTokens, DamagedAnswersAreRefused) {
    const Bytes good = Answer(0, kKerberosOid, kApRep);
    // Cut at every length: each is refused (the empty one included).
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(ReadSpnegoAnswer(Bytes(good.begin(), good.begin() + size)).ok()) << size;
    }
    // Every byte changed to each of a few values: whatever is read, nothing
    // beyond the answer is (the sanitizer builds check the reads).
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0x81, 0x84, 0x85, 0xFF}) {
            Bytes damaged = good;
            damaged[at] = value;
            auto answer = ReadSpnegoAnswer(damaged);
            if (answer.ok()) {
                EXPECT_LE(answer.value.kerberosToken.size(), damaged.size());
            }
        }
    }
    // Fields out of order, a state SPNEGO does not have, another mechanism,
    // and bytes after the answer.
    EXPECT_FALSE(ReadSpnegoAnswer(Bytes{0xA1, 0x0C, 0x30, 0x0A, 0xA2, 0x03, 0x04, 0x01, 0x41, 0xA0,
                                        0x03, 0x0A, 0x01, 0x00})
                     .ok());
    EXPECT_FALSE(
        ReadSpnegoAnswer(Bytes{0xA1, 0x07, 0x30, 0x05, 0xA0, 0x03, 0x0A, 0x01, 0x04}).ok());
    const Bytes ntlmOid = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0A};
    EXPECT_FALSE(ReadSpnegoAnswer(Answer(0, ntlmOid, kApRep)).ok());
    EXPECT_FALSE(ReadSpnegoAnswer(Concat({good, {0x00}})).ok());
}

}  // namespace
}  // namespace ostiva
