// The CONNECT handshake of SocketIPv4 against a scripted proxy on loopback:
// the cases real proxies will not produce on request (odd statuses and
// headers, split segments, bodies, silence) and the bytes each step sends.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "proxy/Base64.h"
#include "proxy/Md5.h"
#include "proxy/NtlmMessages.h"
#include "proxy/NtlmV2Responses.h"
#include "proxy/ProxyHandshakes.h"
#include "support/FailureReasonPrinter.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedProxy.h"
#include "support/TempDir.h"
#include "transport/ListenerIPv4.h"
#include "transport/SocketIPv4.h"
#include "util/Exception.h"

namespace ostiva::test {
namespace {

// The target is only written into the CONNECT line, the Host header and the Digest uri. The
// scripted proxy never connects to it.
constexpr uint16_t kTargetPort = 4000;

constexpr char16_t kTarget[] = u"session.example";

// ClientFor points a socket at the scripted proxy on loopback and passes the credentials as ANSI
// text. The scripted proxy's wait time is also the socket's proxy time limit, so a stalled step
// fails in step with the script.
std::unique_ptr<SocketIPv4> ClientFor(const ScriptedProxy& proxy, std::string_view id = {},
                                      std::string_view password = {}) {
    auto socket = std::make_unique<SocketIPv4>();
    socket->proxyMode = 1;
    socket->proxyHost.SetString(u"127.0.0.1");
    socket->proxyPort = proxy.Port();
    socket->proxyIdAnsi.SetString(id);
    socket->proxyPasswordAnsi.SetString(password);
    socket->proxyTimeoutMs = kScriptWaitMs;
    return socket;
}

// Trace joins the socket's proxy trace lines with newlines. The tests print it on failure and
// search it for secrets that must not be there.
std::string Trace(const SocketIPv4& socket) {
    std::string text;
    for (const auto& line : socket.proxyTrace) text += line + "\n";
    return text;
}

// What the client reads from the tunnel, exactly `size` bytes.
std::string ReadTunnel(SocketIPv4& socket, size_t size) {
    return ReadBytes(socket, size, 2000);
}

// kOk is the smallest reply that opens the tunnel: a 200 status line with no headers before the
// blank line.
const std::string kOk = "HTTP/1.0 200 Connection established\r\n\r\n";

// Challenge builds a 407 or 401 reply around one header. The header may be several lines joined by
// CRLF. Content-Length 0 means the client has no body to skip before it either reconnects or
// answers on the same connection.
std::string Challenge(std::string_view status, std::string_view header) {
    return "HTTP/1.0 " + std::string(status) + "\r\nServer: scripted\r\n" + std::string(header) +
           "\r\nContent-Length: 0\r\n\r\n";
}

// An NTLM message of the given type carrying `challenge`, as Base64.
std::string Type2(const NtlmChallenge& challenge, uint8_t type) {
    // The message is 40 bytes with no target information, so the client answers it with the older
    // NTLM response. Copying 8 bytes from the signature also copies its terminating NUL, and the
    // challenge goes at offset 24.
    std::vector<uint8_t> message(40, 0);
    const char signature[] = "NTLMSSP";
    std::copy(signature, signature + 8, message.begin());
    message[8] = type;
    message[20] = 0x01;  // flags: UNICODE
    message[21] = 0x82;
    std::copy(challenge.begin(), challenge.end(), message.begin() + 24);
    return Base64Encode(std::span<const uint8_t>(message));
}

// The proxy checks that the client sends no Proxy-Authorization until it is asked, even though
// credentials are set. "HELLO" arrives in the same segment as the 200 reply, so the handshake must
// stop reading at the blank line and leave those bytes for the tunnel. Echo then proves that the
// tunnel carries data both ways.
TEST(HttpConnectNegotiation, OkToThePlainRequestOpensTheTunnelOnOneConnection) {
    ScriptedProxy proxy([](SocketIPv4& c, int) {
        std::string request = ReadHttpRequest(c);
        EXPECT_EQ(request.rfind("CONNECT session.example:4000 HTTP/1.0\r\n", 0), 0u) << request;
        EXPECT_EQ(HeaderValue(request, "Host"), "session.example:4000");
        EXPECT_EQ(HeaderValue(request, "Proxy-Authorization"), "");
        // Tunnel bytes in the same segment as the answer must stay unread.
        SendText(c, kOk + "HELLO");
        Echo(c, 2000);
    });
    auto socket = ClientFor(proxy, "ignored-user", "ignored-password");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    EXPECT_EQ(ReadTunnel(*socket, 5), "HELLO");
    SendText(*socket, "ping");
    EXPECT_EQ(ReadTunnel(*socket, 4), "ping");
    EXPECT_EQ(proxy.Connections(), 1);
    EXPECT_TRUE(socket->proxyFailure.empty());
}

// None of these replies is a challenge, so the client must give up on the first connection even
// though it holds credentials. The status is kept only when one is parsed (403), and it is 0
// otherwise. The 5000-byte header has no end, so it must hit the client's reply size limit rather
// than be waited out.
TEST(HttpConnectNegotiation, RefusalsEndOnTheFirstConnection) {
    struct Case {
        const char* name;
        std::string reply;
        FailureStep step;
        FailureCause cause;
        int status;
        const char* detail;
    };
    const Case cases[] = {
        {"403", "HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n", FailureStep::Reply,
         FailureCause::ProxyRefused, 403, ""},
        {"no status code", "HTTP/1.0 OK\r\n\r\n", FailureStep::Reply, FailureCause::ReplyMalformed,
         0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", FailureStep::Reply,
         FailureCause::ReplyMalformed, 0, ""},
        {"endless header", "HTTP/1.0 407 x\r\nX-Pad: " + std::string(5000, 'a'), FailureStep::Reply,
         FailureCause::ReplyTooLarge, 0, ""},
        {"closed before the blank line", "HTTP/1.0 200 OK\r\n", FailureStep::Reply,
         FailureCause::ConnectionClosed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy([&](SocketIPv4& conn, int) {
            ReadHttpRequest(conn);
            SendText(conn, c.reply);
        });
        auto socket = ClientFor(proxy, "user", "password");
        FailureReason failure;
        EXPECT_FALSE(ConnectHttpProxy(*socket, kTarget, kTargetPort, &failure));
        EXPECT_EQ(failure.route, RouteKind::HttpConnect);
        EXPECT_EQ(failure.step, c.step) << socket->proxyFailure;
        EXPECT_EQ(failure.cause, c.cause) << socket->proxyFailure;
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.detail, c.detail);
        EXPECT_EQ(failure.host, "127.0.0.1");
        EXPECT_EQ(failure.port, proxy.Port());
        // Stop comes before the connection count so that the count is final.
        proxy.Stop();
        EXPECT_EQ(proxy.Connections(), 1);
    }
}

// A 401 challenge is answered exactly like a 407. The client closes the first connection, and the
// expected note order needs that close to be recorded before the second request's header. The
// password is sent after the first colon unchanged, so "pa:ss" keeps its own colon.
TEST(HttpConnectNegotiation, BasicGoesOnASecondConnectionWith401LikeA407) {
    for (const char* status : {"407 Proxy Authentication Required", "401 Unauthorized"}) {
        SCOPED_TRACE(status);
        Notes notes;
        ScriptedProxy proxy([&](SocketIPv4& c, int index) {
            std::string request = ReadHttpRequest(c);
            if (index == 0) {
                SendText(c, Challenge(status, "Proxy-Authenticate: Basic realm=\"corp\""));
                // The client closes the first connection at once.
                WaitForClose(c);
                notes.Add("first closed");
                return;
            }
            notes.Add(HeaderValue(request, "Proxy-Authorization"));
            SendText(c, kOk);
            Echo(c, 2000);
        });
        auto socket = ClientFor(proxy, "alice", "pa:ss");
        ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
        SendText(*socket, "x");
        EXPECT_EQ(ReadTunnel(*socket, 1), "x");
        proxy.Stop();
        EXPECT_EQ(notes.All(),
                  (std::vector<std::string>{
                      "first closed", "Basic " + Base64Encode(std::string_view("alice:pa:ss"))}));
        EXPECT_EQ(proxy.Connections(), 2);
        // No secret reaches the trace.
        std::string trace = Trace(*socket);
        EXPECT_EQ(trace.find("pa:ss"), std::string::npos) << trace;
        EXPECT_EQ(trace.find(Base64Encode(std::string_view("alice:pa:ss"))), std::string::npos);
    }
}

// The header name is matched regardless of letter case, so a challenge in capitals still leads to
// a Basic retry on a second connection.
TEST(HttpConnectNegotiation, AChallengeHeaderNameInCapitalsIsAnswered) {
    Notes notes;
    ScriptedProxy proxy([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        if (index == 0) {
            SendText(c, Challenge("407 Proxy Authentication Required",
                                  "PROXY-AUTHENTICATE: Basic realm=\"x\""));
            return;
        }
        notes.Add(HeaderValue(request, "Proxy-Authorization"));
        SendText(c, kOk);
    });
    auto socket = ClientFor(proxy, "alice", "secret");
    EXPECT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    proxy.Stop();
    EXPECT_EQ(notes.At(0), "Basic " + Base64Encode(std::string_view("alice:secret")));
    EXPECT_EQ(proxy.Connections(), 2);
}

// The scheme word is also matched regardless of case ("basic"). With no ID and no password the
// client still answers, and it encodes just the ":" separator.
TEST(HttpConnectNegotiation, EmptyCredentialsEncodeASingleColon) {
    Notes notes;
    ScriptedProxy proxy([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        if (index == 0) {
            SendText(c, Challenge("407 x", "Proxy-Authenticate: basic realm=\"r\""));
            return;
        }
        notes.Add(HeaderValue(request, "Proxy-Authorization"));
        SendText(c, kOk);
    });
    auto socket = ClientFor(proxy);
    EXPECT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    proxy.Stop();
    EXPECT_EQ(notes.At(0), "Basic Og==");
}

// The proxy sends a 407 on every connection. The client sends its credentials once on the second
// connection, and a second 407 ends the handshake with CredentialsRefused. Its status is 407 and
// its detail names the scheme, with two connections in all rather than a third attempt.
TEST(HttpConnectNegotiation, ARefusedCredentialIsNotRetried) {
    ScriptedProxy proxy([](SocketIPv4& c, int) {
        ReadHttpRequest(c);
        SendText(c, Challenge("407 x", "Proxy-Authenticate: Basic realm=\"r\""));
        WaitForClose(c, 1000);
    });
    auto socket = ClientFor(proxy, "alice", "wrong");
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(*socket, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure.step, FailureStep::Authenticate);
    EXPECT_EQ(failure.cause, FailureCause::CredentialsRefused) << socket->proxyFailure;
    EXPECT_EQ(failure.status, 407);
    EXPECT_EQ(failure.detail, "Basic");
    proxy.Stop();
    EXPECT_EQ(proxy.Connections(), 2);
}

// The pieces split the scheme word, a CRLF and the closing blank line, so the client must gather
// segments until it finds the full blank line. "AFTER" comes after the blank line in the last
// piece and must reach the tunnel.
TEST(HttpConnectNegotiation, AChallengeInALaterSegmentIsSeen) {
    ScriptedProxy proxy([](SocketIPv4& c, int index) {
        ReadHttpRequest(c);
        if (index == 0) {
            SendPieces(c, {"HTTP/1.0 407 Proxy Authentication Required\r\n", "Server: slow\r\n",
                           "Proxy-Authenticate: Ba", "sic realm=\"r\"\r", "\n\r", "\n"});
            return;
        }
        SendPieces(c, {"HTTP/1.0 20", "0 OK\r\n\r", "\nAFTER"});
        Echo(c, 2000);
    });
    auto socket = ClientFor(proxy, "u", "p");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    EXPECT_EQ(ReadTunnel(*socket, 5), "AFTER");
}

// The expected response is computed the way Digest with qop=auth works. HA1 is MD5 of
// user:realm:password. HA2 is MD5 of method:uri, where the method is CONNECT and the uri is
// host:port. The response is MD5 of HA1:nonce:nc:cnonce:qop:HA2, with nc 00000001 for the first
// use of the nonce.
TEST(HttpConnectNegotiation, DigestWithoutAlgorithmIsAnsweredAsMd5) {
    Notes notes;
    ScriptedProxy proxy([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        if (index == 0) {
            // The form squid sends: no algorithm directive.
            SendText(c, Challenge("407 x",
                                  "Proxy-Authenticate: Digest realm=\"corp\", "
                                  "nonce=\"abc123\", qop=\"auth\", stale=false"));
            return;
        }
        notes.Add(HeaderValue(request, "Proxy-Authorization"));
        SendText(c, kOk);
    });
    auto socket = ClientFor(proxy, "alice", "secret");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    proxy.Stop();
    std::string seen = notes.At(0);
    std::string ha1 = Md5Hex(std::string_view("alice:corp:secret"));
    std::string ha2 = Md5Hex(std::string_view("CONNECT:session.example:4000"));
    // The client nonce is the client's choice; the answer must use the one
    // it sends.
    size_t cnonceAt = seen.find("cnonce=\"");
    ASSERT_NE(cnonceAt, std::string::npos) << seen;
    // Adding 8 skips the 8 characters of cnonce=" to reach the value.
    cnonceAt += 8;
    std::string cnonce = seen.substr(cnonceAt, seen.find('"', cnonceAt) - cnonceAt);
    std::string response = Md5Hex(ha1 + ":abc123:00000001:" + cnonce + ":auth:" + ha2);
    EXPECT_NE(seen.find("response=\"" + response + "\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("uri=\"session.example:4000\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("algorithm=MD5"), std::string::npos) << seen;
    EXPECT_NE(seen.find("realm=\"corp\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("nc=00000001"), std::string::npos) << seen;
}

// The first connection only learns that NTLM is offered. On the second, the Type 1 brings a 407
// holding the Type 2 and a body that contains a status-line look-alike. The client must skip
// exactly Content-Length body bytes and send its Type 3 on the same kept-alive connection, and
// only the 200 after that opens the tunnel.
TEST(HttpConnectNegotiation, NtlmReadsPastTheBodyOfTheType2Reply) {
    // A first challenge byte of 0 is a valid random challenge.
    const NtlmChallenge challenge = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    Notes notes;
    ScriptedProxy proxy([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        if (index == 0) {
            SendText(c, Challenge("407 x", "Proxy-Authenticate: NTLM"));
            return;
        }
        notes.Add(HeaderValue(request, "Proxy-Authorization"));
        std::string body = "<html>HTTP/1.0 200 this body is not the final answer</html>";
        SendText(c, "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " +
                        Type2(challenge, 2) + "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nProxy-Connection: keep-alive\r\n\r\n" + body);
        request = ReadHttpRequest(c);
        notes.Add(HeaderValue(request, "Proxy-Authorization"));
        SendText(c, kOk);
        Echo(c, 2000);
    });
    auto socket = ClientFor(proxy, "CORP\\alice", "Password");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    SendText(*socket, "tunnel");
    EXPECT_EQ(ReadTunnel(*socket, 6), "tunnel");
    proxy.Stop();
    EXPECT_EQ(proxy.Connections(), 2);

    // Both tokens follow the 5-character "NTLM " prefix. The message type is at byte 8: 1 for the
    // request and 3 for the answer.
    std::string type1Header = notes.At(0);
    ASSERT_EQ(type1Header.rfind("NTLM ", 0), 0u);
    std::vector<uint8_t> type1 = Base64Decode(std::string_view(type1Header).substr(5));
    ASSERT_GE(type1.size(), 32u);
    EXPECT_EQ(type1[8], 1);

    std::string type3Header = notes.At(1);
    ASSERT_EQ(type3Header.rfind("NTLM ", 0), 0u);
    std::vector<uint8_t> type3 = Base64Decode(std::string_view(type3Header).substr(5));
    ASSERT_GE(type3.size(), 112u);
    EXPECT_EQ(type3[8], 3);
    // The NT response security buffer keeps its offset at bytes 24 and 25, little-endian. Its 24
    // bytes must equal the response built from the password's NT hash and the proxy's challenge.
    size_t ntOffset = type3[24] | (type3[25] << 8);
    ASSERT_LE(ntOffset + 24, type3.size());
    NtlmResponse expected = MakeNtlmResponse(NtlmNtHash("Password"), challenge);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), type3.begin() + ntOffset));
    // Domain and user as the Type 3 carries them (UTF-16LE, at the offsets
    // of their security buffers).
    auto field = [&](size_t at) {
        size_t length = type3[at] | (type3[at + 1] << 8);
        size_t offset = type3[at + 4] | (type3[at + 5] << 8);
        std::string text;
        for (size_t i = offset; i + 1 < offset + length && i + 1 < type3.size(); i += 2) {
            text += char(type3[i]);
        }
        return text;
    };
    // The domain buffer sits at 28 and the user buffer at 36. The ID "CORP\alice" is split at the
    // backslash into these two fields.
    EXPECT_EQ(field(28), "CORP");
    EXPECT_EQ(field(36), "alice");
    EXPECT_EQ(Trace(*socket).find("Password"), std::string::npos);
}

// A Type 2 with target information and a timestamp: the Type 3 is NTLMv2,
// its blob carries the proxy's timestamp (not this machine's clock) and the
// target information, and its proof is the one those give.
TEST(HttpConnectNegotiation, NtlmV2AnswersWithTheProxysTimestamp) {
    const NtlmChallenge challenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    // Domain "CORP", timestamp 0x0102030405060708, end.
    const std::vector<uint8_t> targetInfo = {0x02, 0x00, 0x08, 0x00, 'C',  0,    'O',  0,   'R', 0,
                                             'P',  0,    0x07, 0x00, 0x08, 0x00, 8,    7,   6,   5,
                                             4,    3,    2,    1,    0x00, 0x00, 0x00, 0x00};
    // The 48-byte header ends with a target information security buffer. Its length and maximum
    // length are at 40 and 42, and its offset, 48, is at 44. With 28 bytes of target information
    // the message is 76 bytes.
    std::vector<uint8_t> type2(48 + targetInfo.size(), 0);
    std::copy_n("NTLMSSP", 8, type2.begin());
    type2[8] = 2;
    type2[20] = 0x01;
    type2[21] = 0x82;
    type2[22] = 0x80;  // target information
    std::copy(challenge.begin(), challenge.end(), type2.begin() + 24);
    type2[40] = type2[42] = static_cast<uint8_t>(targetInfo.size());
    type2[44] = 48;
    std::copy(targetInfo.begin(), targetInfo.end(), type2.begin() + 48);

    Notes notes;
    ScriptedProxy proxy([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        // The first connection only offers NTLM. The second sends the Type 2 in reply to the Type
        // 1, and then reads the Type 3 on that same connection.
        if (index == 0) return SendText(c, Challenge("407 x", "Proxy-Authenticate: NTLM"));
        SendText(c, Challenge("407 x", "Proxy-Authenticate: NTLM " +
                                           Base64Encode(std::span<const uint8_t>(type2))));
        notes.Add(HeaderValue(ReadHttpRequest(c), "Proxy-Authorization"));
        SendText(c, kOk);
    });
    auto socket = ClientFor(proxy, "CORP\\alice", "Password");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    proxy.Stop();
    EXPECT_NE(Trace(*socket).find("NTLMv2 Type 3"), std::string::npos) << Trace(*socket);

    // Skipping the 5 characters of "NTLM " leaves the Base64 of the Type 3.
    std::vector<uint8_t> type3 = Base64Decode(std::string_view(notes.At(0)).substr(5));
    ASSERT_GE(type3.size(), 64u);
    auto read16 = [&](size_t at) { return size_t(type3[at] | (type3[at + 1] << 8)); };
    // Byte 62 is the third byte of the flags field at offset 60.
    EXPECT_EQ(type3[62], 0x88) << "extended session security and target information";
    EXPECT_EQ(read16(12), 24u) << "LMv2";
    // The NT response length is 16 proof bytes, plus the 28 blob bytes that come before the target
    // information, plus the target information, plus 4 more. That is 16 + 28 + 28 + 4 = 76, which
    // is 48 plus the target information size.
    const size_t ntLength = read16(20), ntOffset = read16(24);
    ASSERT_EQ(ntLength, 48 + targetInfo.size());
    ASSERT_LE(ntOffset + ntLength, type3.size());
    // The blob starts after the 16-byte proof. Its bytes 8 to 15 hold the timestamp in the same
    // little-endian order the proxy sent it.
    std::vector<uint8_t> blob(type3.begin() + ntOffset + 16, type3.begin() + ntOffset + ntLength);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 8, blob.begin() + 16),
              (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}))
        << "the proxy's timestamp";
    EXPECT_TRUE(std::equal(targetInfo.begin(), targetInfo.end(), blob.begin() + 28));
    // The client challenge at blob bytes 16 to 23 is the client's own choice, so it is read back
    // to rebuild the expected proof.
    NtlmClientChallenge client;
    std::copy_n(blob.begin() + 16, 8, client.begin());
    NtlmV2Answer expected = MakeNtlmV2Answer(NtlmOwfV2("Password", "alice", "CORP"), challenge,
                                             client, 0x0102030405060708, targetInfo);
    EXPECT_TRUE(std::equal(expected.ntResponse.begin(), expected.ntResponse.end(),
                           type3.begin() + ntOffset));
}

// The proxy offers "Ntlm" and then answers the Type 1 with 200 at once. The client must treat the
// tunnel as open and send no Type 3, so the first bytes the proxy reads must be the tunnel data.
TEST(HttpConnectNegotiation, NtlmAcceptedAtType1NeedsNoType3) {
    ScriptedProxy proxy([](SocketIPv4& c, int index) {
        ReadHttpRequest(c);
        SendText(c, index == 0 ? Challenge("407 x", "Proxy-Authenticate: Ntlm") : kOk);
        if (index == 1) {
            // Anything more from the client would be a Type 3, not tunnel data.
            EXPECT_EQ(ReadBytes(c, 4, 2000), "data");
        }
    });
    auto socket = ClientFor(proxy, "alice", "pw");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    SendText(*socket, "data");
}

// A bad second-round challenge fails at Authenticate as ReplyMalformed. Each case's reason word
// must appear in the socket's failure text. The cases are a missing token, a token behind the
// "Ntlm" spelling (which the first offer accepts), a Type 1 where a challenge belongs, and a token
// too short to be a challenge.
TEST(HttpConnectNegotiation, NtlmSecondRoundFaultsFail) {
    struct Case {
        const char* name;
        std::string header;
        const char* reason;  // part of the log line
    };
    const Case cases[] = {
        {"no token", "Proxy-Authenticate: NTLM", "NTLM"},
        {"Ntlm word not taken here",
         "Proxy-Authenticate: Ntlm " + Type2({1, 2, 3, 4, 5, 6, 7, 8}, 2), "NTLM"},
        {"foreign message", "Proxy-Authenticate: NTLM " + Type2({1, 2, 3, 4, 5, 6, 7, 8}, 1),
         "not a challenge"},
        {"short message", "Proxy-Authenticate: NTLM TlRMTVNTUAACAAAA", "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy([&](SocketIPv4& conn, int index) {
            ReadHttpRequest(conn);
            SendText(conn, index == 0 ? Challenge("407 x", "Proxy-Authenticate: NTLM")
                                      : Challenge("407 x", c.header));
        });
        auto socket = ClientFor(proxy, "alice", "pw");
        FailureReason failure;
        EXPECT_FALSE(ConnectHttpProxy(*socket, kTarget, kTargetPort, &failure));
        EXPECT_EQ(failure.step, FailureStep::Authenticate);
        EXPECT_EQ(failure.cause, FailureCause::ReplyMalformed);
        // The log line tells the codec's finding apart for the technician.
        EXPECT_NE(socket->proxyFailure.find(c.reason), std::string::npos) << socket->proxyFailure;
    }
}

// The proxy reads the request and then waits for the close. With a 300 ms limit the client ends
// the Reply step as TimedOut and closes, and that close also ends the proxy's wait.
TEST(HttpConnectNegotiation, ASilentProxyIsEndedByTheTimeLimit) {
    ScriptedProxy proxy([](SocketIPv4& c, int) {
        ReadHttpRequest(c);
        WaitForClose(c);
    });
    auto socket = ClientFor(proxy);
    socket->proxyTimeoutMs = 300;
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(*socket, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure.step, FailureStep::Reply);
    EXPECT_EQ(failure.cause, FailureCause::TimedOut) << socket->proxyFailure;
}

TEST(ProxyOperations, ARefusedProxyConnectionIsRefusedAtConnect) {
    // The port belonged to a listener that has since gone out of scope, so nothing is expected to
    // accept on it.
    uint16_t closed;
    {
        ListenerIPv4 listener;
        closed = listener.Port();
    }
    SocketIPv4 socket;
    socket.proxyHost.SetString(u"127.0.0.1");
    socket.proxyPort = closed;
    // All three routes report the same Connect and Refused failure against the proxy's address,
    // with no status and no detail. Only the route field changes between the checks.
    FailureReason expected{RouteKind::HttpConnect,
                           FailureStep::Connect,
                           FailureCause::Refused,
                           "127.0.0.1",
                           closed,
                           0,
                           ""};
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(socket, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure, expected);
    expected.route = RouteKind::Socks4;
    EXPECT_FALSE(ConnectSocks4Proxy(socket, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure, expected);
    expected.route = RouteKind::Socks5;
    EXPECT_FALSE(ConnectSocks5Proxy(socket, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure, expected);
}

// Names under .invalid never resolve. A resolve failure throws SocketException and also fills the
// failure record with the Resolve step and the proxy's host and port.
TEST(ProxyOperations, AnUnresolvableProxyHostThrows) {
    SocketIPv4 socket;
    socket.proxyHost.SetString(u"no-such-proxy.invalid");
    socket.proxyPort = 3128;
    FailureReason failure;
    EXPECT_THROW(ConnectHttpProxy(socket, kTarget, kTargetPort, &failure), SocketException);
    EXPECT_EQ(failure.step, FailureStep::Resolve);
    EXPECT_EQ(failure.cause, FailureCause::NameNotResolved);
    EXPECT_EQ(failure.host, "no-such-proxy.invalid");
    EXPECT_EQ(failure.port, 3128);
    EXPECT_THROW(ConnectSocks4Proxy(socket, kTarget, kTargetPort), SocketException);
    EXPECT_THROW(ConnectSocks5Proxy(socket, kTarget, kTargetPort), SocketException);
}

// A route that lost the race, or a cancelled login, is shut down: a proxy
// name still being looked up must not hold it.
TEST(ProxyOperations, AShutDownSocketEndsTheProxyLookupAsCancelled) {
    SocketIPv4 socket;
    socket.proxyHost.SetString(u"no-such-proxy.invalid");
    socket.proxyPort = 3128;
    // Shutdown happens before the connect, so the lookup ends as Cancelled rather than
    // NameNotResolved. It still throws, for both the HTTP and SOCKS5 routes.
    socket.Shutdown();
    FailureReason failure;
    EXPECT_THROW(ConnectHttpProxy(socket, kTarget, kTargetPort, &failure), SocketException);
    EXPECT_EQ(failure.step, FailureStep::Resolve);
    EXPECT_EQ(failure.cause, FailureCause::Cancelled);
    EXPECT_THROW(ConnectSocks5Proxy(socket, kTarget, kTargetPort, &failure), SocketException);
    EXPECT_EQ(failure.cause, FailureCause::Cancelled);
}

// Kerberos without a ticket: no configuration, no cache, so nothing leaves
// this machine. The proxy offers Negotiate first and Digest second: Digest
// answers its own challenge on a fresh connection; with Negotiate alone the
// Kerberos reason ends the handshake on the first connection.
TEST(HttpConnectNegotiation, NegotiateWithoutATicketFallsBackOrFailsWithTheKerberosReason) {
    // Both variables point into a fresh temporary directory at files that do not exist, so
    // Kerberos finds neither a configuration nor a ticket.
    TempDir dir;
    ScopedEnvironment config("KRB5_CONFIG", dir.File("no-krb5.conf"));
    ScopedEnvironment cache("KRB5CCNAME", "FILE:" + dir.File("no-cache"));
    const std::string offers =
        "Proxy-Authenticate: Negotiate\r\n"
        "Proxy-Authenticate: Digest realm=\"lab\", nonce=\"n0nce\", qop=\"auth\"";
    ScriptedProxy both([&](SocketIPv4& c, int index) {
        std::string request = ReadHttpRequest(c);
        if (index == 0) return SendText(c, Challenge("407 Proxy Authentication Required", offers));
        std::string authorization = HeaderValue(request, "Proxy-Authorization");
        // The Digest header must begin with username, realm and nonce in that order, without
        // spaces after the commas. That shows the Digest offer from the same reply was answered.
        EXPECT_EQ(authorization.rfind("Digest username=\"user\",realm=\"lab\",nonce=\"n0nce\"", 0),
                  0u)
            << authorization;
        SendText(c, kOk);
    });
    auto socket = ClientFor(both, "user", "password");
    ASSERT_TRUE(ConnectHttpProxy(*socket, kTarget, kTargetPort)) << Trace(*socket);
    EXPECT_EQ(both.Connections(), 2);
    EXPECT_NE(Trace(*socket).find("Digest; Negotiate cannot be used"), std::string::npos)
        << Trace(*socket);
    both.Stop();

    ScriptedProxy only([&](SocketIPv4& c, int) {
        ReadHttpRequest(c);
        SendText(c,
                 Challenge("407 Proxy Authentication Required", "Proxy-Authenticate: Negotiate"));
    });
    // The second proxy gets no credentials and offers only Negotiate. With nothing else to fall
    // back to, the Kerberos reason ends the handshake as KerberosNoTicket, with status 407 and
    // detail "Negotiate".
    auto alone = ClientFor(only);
    FailureReason failure;
    EXPECT_FALSE(ConnectHttpProxy(*alone, kTarget, kTargetPort, &failure));
    EXPECT_EQ(failure.step, FailureStep::Authenticate);
    EXPECT_EQ(failure.cause, FailureCause::KerberosNoTicket) << alone->proxyFailure;
    EXPECT_EQ(failure.status, 407);
    EXPECT_EQ(failure.detail, "Negotiate");
    EXPECT_EQ(only.Connections(), 1);
}

}  // namespace
}  // namespace ostiva::test
