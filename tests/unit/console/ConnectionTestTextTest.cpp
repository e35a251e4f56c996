// The settings window's connection test as text: the "tls" step in words,
// its cause in the window's language rather than as its id.

#include <gtest/gtest.h>

#include "console/ConnectionTestText.h"
#include "util/Utf.h"

namespace ostiva {
namespace {

ConnectionCheckInput Input() {
    ConnectionCheckInput input;
    input.serverHost = u"127.0.0.1";
    input.serverPort = 4000;
    input.tls = true;
    return input;
}

TEST(ConnectionTestText, TheTlsStepShowsWhatWasSettledOrWhyItFailed) {
    ConnectionCheckReport done;
    done.winner = RouteKind::Direct;
    done.keyExchangeDone = true;
    done.steps = {
        {RouteKind::Direct, "tls", 12, "TLSv1.3; TLS_AES_256_GCM_SHA384; subject=CN=x", true}};
    std::vector<std::u16string> lines = ConnectionTestLines(done, Input(), EnglishLookup);
    // Two lines come back; only the step line is checked here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ToUtf8(lines[0]),
              "[12 ms] direct connection to 127.0.0.1:4000: TLS established: TLSv1.3; "
              "TLS_AES_256_GCM_SHA384; subject=CN=x");

    ConnectionCheckReport failed;
    failed.winner = RouteKind::Direct;
    failed.tlsFailed = true;
    // The failing step's detail is the cause id; the expected line shows the cause's English text
    // in its place.
    failed.steps = {{RouteKind::Direct, "tls", 9, "certificate_expired", false}};
    FailureReason reason;
    reason.step = FailureStep::Tls;
    reason.cause = FailureCause::TlsCertificateExpired;
    reason.host = "127.0.0.1";
    reason.port = 4000;
    failed.failures = {reason};
    lines = ConnectionTestLines(failed, Input(), EnglishLookup);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ToUtf8(lines[0]),
              "[9 ms] direct connection to 127.0.0.1:4000: TLS failed: the server's certificate "
              "has expired");
    // The second line comes from the failures list and joins the TLS step wording with the host
    // and port of the reason.
    EXPECT_EQ(ToUtf8(lines[1]),
              "The TLS connection to the server failed: TLS connection to 127.0.0.1:4000: the "
              "server's certificate has expired");
}

}  // namespace
}  // namespace ostiva
