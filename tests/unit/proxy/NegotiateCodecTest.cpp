// The Negotiate parts of the CONNECT codec: every offered challenge of a
// reply, the proxy's Negotiate token (hostile forms included), the request
// that carries the console's token, and the Kerberos principal a proxy
// user ID stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proxy/ConnectRequest.h"
#include "proxy/KerberosContext.h"
#include "proxy/ProxyReply.h"

using namespace ostiva;

// Proxy-Authenticate values are collected in reply order whatever the case of the header name, and
// other headers are skipped. The Negotiate check matches the scheme word regardless of case, but
// only as a whole word, so "Negotiated" does not count.
TEST(NegotiateCodec, EveryOfferedChallengeIsListedInOrder) {
    const std::string reply =
        "HTTP/1.1 407 Proxy Authentication Required\r\n"
        "Proxy-Authenticate: Basic realm=\"r\"\r\n"
        "Server: squid\r\n"
        "proxy-authenticate: Negotiate\r\n"
        "Proxy-Authenticate: NTLM\r\n\r\n";
    auto listed = ListProxyChallenges(reply);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value, (std::vector<std::string>{"Basic realm=\"r\"", "Negotiate", "NTLM"}));
    EXPECT_FALSE(IsNegotiateChallenge(listed.value[0]));
    EXPECT_TRUE(IsNegotiateChallenge(listed.value[1]));
    EXPECT_TRUE(IsNegotiateChallenge("negotiate YIIB"));
    EXPECT_FALSE(IsNegotiateChallenge("Negotiated"));

    // At most eight lines are taken; none, or one without its end, fails.
    std::string many = "HTTP/1.1 407 x\r\n";
    // Twelve challenge lines give only kProxyChallengesMax entries.
    for (int i = 0; i < 12; ++i) many += "Proxy-Authenticate: Basic\r\n";
    EXPECT_EQ(ListProxyChallenges(many + "\r\n").value.size(), kProxyChallengesMax);
    EXPECT_EQ(ListProxyChallenges("HTTP/1.1 407 x\r\n\r\n").error, CodecError::ChallengeMissing);
    EXPECT_EQ(ListProxyChallenges("HTTP/1.1 407 x\r\nProxy-Authenticate: Basic").error,
              CodecError::ChallengeUnterminated);
    // A single 1024-character value fails as ChallengeTooLong even without a status line.
    EXPECT_EQ(ListProxyChallenges("Proxy-Authenticate: " + std::string(1024, 'a') + "\r\n").error,
              CodecError::ChallengeTooLong);
}

// A bare "Negotiate" yields an empty token, which is the first-round form. Spaces around the token
// are dropped, and padding is decoded, so "YQ==" gives the single byte 'a'.
TEST(NegotiateCodec, TheProxysTokenIsBase64ThroughItsEnd) {
    auto bare = ReadNegotiateToken("Negotiate");
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare.value.empty());
    auto token = ReadNegotiateToken("Negotiate  oYG2MIGz ");
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value, (std::vector<uint8_t>{0xa1, 0x81, 0xb6, 0x30, 0x81, 0xb3}));
    EXPECT_EQ(ReadNegotiateToken("Negotiate YQ==").value, (std::vector<uint8_t>{'a'}));

    struct Case {
        const char* what;
        std::string value;
        CodecError error;
    };
    // Anything after the word other than one well-formed Base64 token fails. For example, "abcde"
    // leaves one character over after four, which cannot make a byte.
    const Case cases[] = {
        {"another scheme", "NTLM TlRMTVNT", CodecError::NegotiateWordMissing},
        {"empty", "", CodecError::NegotiateWordMissing},
        {"not Base64", "Negotiate abc$def", CodecError::NegotiateTokenMalformed},
        {"two words", "Negotiate abcd efgh", CodecError::NegotiateTokenMalformed},
        {"padding inside", "Negotiate ab=cdefg", CodecError::NegotiateTokenMalformed},
        {"three pads", "Negotiate a===", CodecError::NegotiateTokenMalformed},
        {"one character left over", "Negotiate abcde", CodecError::NegotiateTokenMalformed},
        {"over the limit", "Negotiate " + std::string(kNegotiateMaxTokenChars + 4, 'A'),
         CodecError::NegotiateTokenTooLong},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadNegotiateToken(c.value).error, c.error) << c.what;
}

// The token goes into the last header, which is followed by the blank line. A CR or LF in the host
// or the token is refused, so neither one can add lines to the request.
TEST(NegotiateCodec, TheRequestCarriesTheTokenAndRefusesLineBreaks) {
    auto request = MakeNegotiateConnectRequest("server.test", 443, "YIIBhg==");
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request.value.rfind("CONNECT server.test:443 HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(request.value.find("\r\nProxy-Authorization: Negotiate YIIBhg==\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(MakeNegotiateConnectRequest("a\r\nb", 1, "x").error, CodecError::TextHasLineBreak);
    EXPECT_EQ(MakeNegotiateConnectRequest("a", 1, "x\ny").error, CodecError::TextHasLineBreak);
    // A large ticket fits where an NTLM request would not; past the limit
    // it is refused rather than cut.
    EXPECT_TRUE(MakeNegotiateConnectRequest("a", 1, std::string(8000, 'A')).ok());
    // A token of kNegotiateRequestMax characters alone pushes the request past
    // kNegotiateRequestMax, so it fails as RequestTooLarge.
    EXPECT_EQ(MakeNegotiateConnectRequest("a", 1, std::string(kNegotiateRequestMax, 'A')).error,
              CodecError::RequestTooLarge);
}

TEST(NegotiateCodec, AProxyUserIdNamesItsKerberosPrincipal) {
    EXPECT_EQ(KerberosContext::PrincipalFor("alice"), "alice");
    EXPECT_EQ(KerberosContext::PrincipalFor("alice@CORP.EXAMPLE"), "alice@CORP.EXAMPLE");
    EXPECT_EQ(KerberosContext::PrincipalFor("corp.example\\alice"), "alice@CORP.EXAMPLE");
    EXPECT_EQ(KerberosContext::PrincipalFor("CORP\\alice"), "alice@CORP");
}
