// TLS on a SocketIPv4 pair over loopback, both roles of ours: what two
// threads on one connection need (one sending while the other receives, a
// Shutdown from a third waking a blocked receive or handshake), the record
// boundaries of ReceiveExact and WaitReadable across TLS records, and the
// hand-over of the TLS state to another socket object.

#include <array>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "Loopback.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "transport/TlsChannel.h"

namespace ostiva::test {
namespace {

using Clock = std::chrono::steady_clock;

// A connected pair with TLS started on both ends (the client pinning the
// server's key, so no trust store is involved).
class TlsPair {
  public:
    TlsPair() {
        CertificateFiles files = certificates_.Good();
        context_ = std::make_unique<TlsServerContext>(files.certificate, files.key);
        pin_ = PinOfCertificatePem(ReadTextFile(files.certificate)).value_or("");
    }

    // Runs both handshakes; false when either failed.
    bool Start() {
        if (!pair.connected) return false;
        TlsOutcome accepted;
        std::thread server([&] { accepted = pair.server->AcceptTls(*context_, kWaitMs, kWaitMs); });
        TlsClientOptions options;
        options.serverName = "127.0.0.1";
        options.pin = pin_;
        options.handshakeMs = kWaitMs;
        TlsOutcome connected = pair.client->StartTls(options);
        server.join();
        return connected.ok && accepted.ok;
    }

    const TlsServerContext& Context() const { return *context_; }

    TempDir directory_;
    TestCertificates certificates_{directory_.path().string()};
    std::unique_ptr<TlsServerContext> context_;
    std::string pin_;
    LoopbackPair pair;
};

// Echoes whole blocks of `size` bytes until the peer closes.
void Echo(SocketIPv4& socket, size_t size) {
    std::vector<uint8_t> block(size);
    while (socket.ReceiveExact(block.data(), block.size(), kWaitMs) == block.size()) {
        if (socket.SendBytes(block.data(), block.size()) != ssize_t(block.size())) return;
    }
}

TEST(TlsChannelThread, OneThreadSendsWhileAnotherReceives) {
    TlsPair tls;
    ASSERT_TRUE(tls.Start());
    // The records of the session's size, many of them both ways at once: a
    // sender that held the connection's lock while a receiver waited, or
    // two threads inside OpenSSL at once, shows here as a stall or a
    // corrupted stream.
    constexpr size_t kRecord = 1106;
    constexpr int kRecords = 2000;
    std::thread echo([&] { Echo(*tls.pair.server, kRecord); });
    std::atomic<int> received{0};
    std::atomic<bool> intact{true};
    std::thread receiver([&] {
        std::vector<uint8_t> block(kRecord);
        for (int i = 0; i < kRecords; ++i) {
            if (tls.pair.client->ReceiveExact(block.data(), block.size(), kWaitMs) != kRecord)
                return;
            for (uint8_t byte : block) {
                if (byte != uint8_t(i)) intact = false;
            }
            ++received;
        }
    });
    std::vector<uint8_t> block(kRecord);
    for (int i = 0; i < kRecords; ++i) {
        std::fill(block.begin(), block.end(), uint8_t(i));
        ASSERT_EQ(tls.pair.client->SendBytes(block.data(), block.size()), ssize_t(kRecord));
    }
    receiver.join();
    tls.pair.client->Shutdown();
    echo.join();
    EXPECT_EQ(received.load(), kRecords);
    EXPECT_TRUE(intact.load());
}

TEST(TlsChannelThread, ShutdownWakesABlockedReceive) {
    TlsPair tls;
    ASSERT_TRUE(tls.Start());
    SocketIPv4::ReceiveEnd end = SocketIPv4::ReceiveEnd::Complete;
    std::thread receiver([&] {
        uint8_t byte;
        // No limit: only the shutdown ends it.
        tls.pair.client->ReceiveExact(&byte, 1, -1, &end);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = Clock::now();
    tls.pair.client->Shutdown();
    receiver.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kWaitMs));
    EXPECT_NE(end, SocketIPv4::ReceiveEnd::Complete);
}

TEST(TlsChannelThread, ShutdownEndsAHandshakeThatWaitsForTheServer) {
    // The server accepts the TCP connection and never answers the greeting.
    LoopbackPair pair;
    ASSERT_TRUE(pair.connected);
    TlsOutcome outcome;
    std::thread client([&] {
        TlsClientOptions options;
        options.serverName = "127.0.0.1";
        options.handshakeMs = -1;
        outcome = pair.client->StartTls(options);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pair.client->Shutdown();
    client.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.cause, FailureCause::Cancelled);
    EXPECT_FALSE(pair.client->IsTls());
}

TEST(TlsChannel, RecordsSplitAcrossTlsRecordsAreReassembledAndTimeLimitsHold) {
    TlsPair tls;
    ASSERT_TRUE(tls.Start());
    // Three sends make three TLS records; one ReceiveExact takes them whole.
    std::array<uint8_t, 300> sent;
    std::iota(sent.begin(), sent.end(), uint8_t(0));
    for (size_t part = 0; part < 3; ++part) {
        ASSERT_EQ(tls.pair.server->SendBytes(sent.data() + part * 100, 100), 100);
    }
    std::array<uint8_t, 300> got{};
    ASSERT_TRUE(tls.pair.client->WaitReadable(kWaitMs));
    EXPECT_EQ(tls.pair.client->ReceiveExact(got.data(), got.size(), kWaitMs), got.size());
    EXPECT_EQ(got, sent);
    // Nothing more: the wait and the receive end at their limits.
    EXPECT_FALSE(tls.pair.client->WaitReadable(100));
    SocketIPv4::ReceiveEnd end;
    EXPECT_EQ(tls.pair.client->ReceiveExact(got.data(), 1, 100, &end), 0u);
    EXPECT_EQ(end, SocketIPv4::ReceiveEnd::TimedOut);
    // The peer's orderly close reads as closed.
    tls.pair.server.reset();
    EXPECT_EQ(tls.pair.client->ReceiveExact(got.data(), 1, kWaitMs, &end), 0u);
    EXPECT_EQ(end, SocketIPv4::ReceiveEnd::Closed);
}

TEST(TlsChannel, TheTlsStateMovesWithTheHandleToAnotherSocket) {
    TlsPair tls;
    ASSERT_TRUE(tls.Start());
    const TlsFacts facts = *tls.pair.client->GetTlsFacts();
    SocketIPv4 session;
    std::unique_ptr<TlsChannel> channel = tls.pair.client->ReleaseTls();
    session.AdoptHandle(tls.pair.client->ReleaseHandle());
    session.AdoptTls(std::move(channel));
    ASSERT_TRUE(session.IsTls());
    EXPECT_EQ(session.GetTlsFacts()->subject, facts.subject);
    const char hello[] = "hello";
    ASSERT_EQ(tls.pair.server->SendBytes(hello, sizeof hello), ssize_t(sizeof hello));
    char got[sizeof hello] = {};
    EXPECT_EQ(session.ReceiveExact(got, sizeof got, kWaitMs), sizeof got);
    EXPECT_STREQ(got, hello);
}

}  // namespace
}  // namespace ostiva::test
