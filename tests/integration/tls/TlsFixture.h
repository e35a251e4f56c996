#pragma once
// What the TLS tests share: the certificates of the run (a test CA of its
// own and the server certificates it issued, trusted through a private
// store), the bundled server started with one of them, the console's
// "server" lines for TLS, and one pass through a whole session.

#include <string>

#include "integration/session/SessionFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace ostiva::test {

// The run's certificates, made once. The environment of this program
// (TlsEnvironment) makes them before the first test, and points
// SSL_CERT_FILE and SSL_CERT_DIR at the test CA only.
TestCertificates& RunCertificates();

// The bundled server serving TLS with `files` on its session port.
inline ServerProcess::Options TlsServerOptions(const CertificateFiles& files) {
    ServerProcess::Options options;
    options.extraArguments = {"--tls-cert", files.certificate, "--tls-key", files.key};
    return options;
}

// The lines of [server] that ask for TLS, with a pin when given.
inline std::string TlsLines(const std::string& pin = {}) {
    return "tls=1\n" + (pin.empty() ? std::string() : "tls_pin=" + pin + "\n");
}

// The English text of a failed login's message.
inline std::string FailureText(const Console& console) {
    const auto& failure = console.client->LastLoginFailure();
    return failure.message ? ToUtf8(failure.message->EnglishText()) : std::string();
}

// A signed-in console's session, end to end: a code, its statuses up to
// Connected with the customer's details, and a report the server stores.
// Fails the test where the session breaks.
void ExerciseSession(const ServerProcess& server, Console& console, const std::string& helper);

}  // namespace ostiva::test
