/*
 * Helpers for the Negotiate and NTLMv2 fixtures. SetUp points Kerberos at the realm's krb5.conf
 * and at a ticket cache in this test's temporary directory. Kinit fills that cache: kinit runs
 * under popen, so it inherits both variables, and SetUp must come first. Through, Trace and
 * RoundTrip build a proxied socket, dump its trace and echo text through the tunnel.
 */
#include "integration/proxyauth/AuthPeers.h"

#include <cstdio>

#include "util/Utf.h"

namespace ostiva::test {

void AuthPeers::SetUp() {
    // The realm's krb5.conf, and a cache of this test's own that starts out
    // missing: neither the machine's Kerberos set-up nor another test's
    // ticket reaches the test.
    config_ = std::make_unique<ScopedEnvironment>(
        "KRB5_CONFIG", services.Value("AUTH_SERVICES_DIR") + "/krb5.conf");
    // The "FILE:" prefix makes the cache a plain file in this test's temporary directory.
    cache_ = std::make_unique<ScopedEnvironment>("KRB5CCNAME", "FILE:" + dir.File("ccache"));
}

bool AuthPeers::Running(const std::string& key) const {
    return TestServices::Listening(services.Port(key));
}

bool AuthPeers::Kinit(const std::string& password, const std::string& lifetime) {
    std::string command = "kinit";
    // For example, a lifetime of "2s" builds "kinit -l 2s <user> >/dev/null 2>&1".
    if (!lifetime.empty()) command += " -l " + lifetime;
    command += " " + services.Value("KERBEROS_USER") + " >/dev/null 2>&1";
    // The pipe is opened for writing so the password goes to kinit's stdin, not its command line;
    // output is discarded, so pclose's status alone reports success.
    FILE* kinit = ::popen(command.c_str(), "w");
    if (kinit == nullptr) return false;
    std::fputs((password + "\n").c_str(), kinit);
    return ::pclose(kinit) == 0;
}

std::unique_ptr<SocketIPv4> AuthPeers::Through(const std::string& key, const std::string& host,
                                               const std::string& id,
                                               const std::string& password) const {
    auto socket = std::make_unique<SocketIPv4>();
    socket->proxyMode = 1;
    socket->proxyHost.SetString(FromUtf8(host).c_str());
    socket->proxyPort = services.Port(key);
    socket->proxyIdAnsi.SetString(id);
    socket->proxyPasswordAnsi.SetString(password);
    socket->proxyTimeoutMs = 5000;
    return socket;
}

std::string AuthPeers::Trace(const SocketIPv4& socket) {
    std::string text;
    for (const auto& line : socket.proxyTrace) text += line + "\n";
    return text;
}

std::string AuthPeers::RoundTrip(SocketIPv4& socket, const std::string& text) {
    socket.SendBytes(text.data(), text.size());
    std::string back(text.size(), '\0');
    // The string is cut to the count ReceiveExact returns, so a short reply gives a shorter string
    // rather than trailing NULs.
    back.resize(socket.ReceiveExact(back.data(), back.size(), 5000));
    return back;
}

}  // namespace ostiva::test
