#pragma once
// What the Negotiate and NTLMv2 tests share: the peers of
// scripts/auth-services.sh, a Kerberos environment of the test's own (the
// realm's krb5.conf, a private ticket cache in a temporary directory, kinit
// into it), and a socket aimed at one of the squids.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/EchoServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestServices.h"
#include "transport/SocketIPv4.h"

namespace ostiva::test {

class AuthPeers : public ::testing::Test {
  protected:
    void SetUp() override;

    // True when the peer of `key` listens; otherwise the test is left
    // (skipped, or failed under CI) by the caller's macro.
    bool Running(const std::string& key) const;

    // kinit into this test's cache; `lifetime` as kinit takes it ("2s").
    // True when kinit succeeded.
    bool Kinit(const std::string& password, const std::string& lifetime = "");

    // A socket for `key`'s squid at `host` with the given proxy credentials.
    std::unique_ptr<SocketIPv4> Through(const std::string& key, const std::string& host,
                                        const std::string& id = "",
                                        const std::string& password = "") const;

    static std::string Trace(const SocketIPv4& socket);
    // A round trip through the tunnel to the echo server.
    static std::string RoundTrip(SocketIPv4& socket, const std::string& text);

    const TestServices& services = TestServices::Get();
    TempDir dir;
    EchoServer echo;
    std::u16string target = u"127.0.0.1";
    std::unique_ptr<ScopedEnvironment> config_, cache_;
};

#define REQUIRE_AUTH_PEER(key) \
    if (!Running(key)) OSTIVA_GTEST_MISSING_PEER(TestServices::NotRunning(key));

}  // namespace ostiva::test
