/*
 * Builds the input for the settings window's connection test and turns the test's report into
 * display lines. ConnectionTestInput takes the server address and TLS keys from the saved
 * Settings, but the proxy mode, host, port, id and password from the form's current controls, and
 * recalls the preferred route last. ConnectionTestLines turns each report step into a line with
 * its elapsed time, a route label and the step's wording, and ends with one outcome line. All
 * wording goes through the TextLookup, which receives a string id and one argument.
 */
#include "console/ConnectionTestText.h"

#include "console/SettingsForm.h"
#include "settings/SettingsKeys.h"
#include "util/Format.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

// Accepts decimal digits only; empty text, any other character, or a value above 65535 gives 0.
// For example, "3128" gives 3128, and "70000" returns 0 at its fifth digit. The per-digit check
// also keeps long input from overflowing int.
int PortFromText(std::u16string_view typed) {
    int port = 0;
    for (char16_t c : typed) {
        if (c < u'0' || c > u'9') return 0;
        port = port * 10 + (c - u'0');
        if (port > 65535) return 0;
    }
    return port;
}

// The direct route shows the server as host:port; other routes show the proxy's host:port, or an
// empty peer when no proxy host is typed.
std::u16string RouteLabel(RouteKind route, const ConnectionCheckInput& input,
                          const TextLookup& text) {
    std::u16string peer;
    if (route == RouteKind::Direct) {
        peer = input.serverHost + FormatWide(u":%u", {unsigned(input.serverPort)});
    } else if (!input.proxyHost.empty()) {
        peer = input.proxyHost + FormatWide(u":%u", {unsigned(input.proxyPort)});
    }
    return text(RouteTextId(route), peer);
}

// Maps a cause id back to its text by scanning every FailureCause from 0 through NegotiateFailed.
// An id that matches none is shown as its raw text.
std::u16string CauseText(const std::string& causeId, const TextLookup& text) {
    for (int i = 0; i <= static_cast<int>(FailureCause::NegotiateFailed); ++i) {
        auto cause = static_cast<FailureCause>(i);
        if (causeId == FailureCauseId(cause)) return text(FailureCauseTextId(cause), u"");
    }
    return FromUtf8(causeId);
}

std::u16string StepText(const ConnectionCheckStep& step, const TextLookup& text) {
    std::u16string detail = FromUtf8(step.detail);
    if (step.step == "resolved") return text(StringId::CheckStepResolved, u"");
    if (step.step == "started") return text(StringId::CheckStepStarted, u"");
    if (step.step == "connected") return text(StringId::CheckStepConnected, u"");
    // Only these steps and "tls" pass their detail on as-is; "failed" and a failed "tls" step
    // translate the detail as a cause id instead.
    if (step.step == "request_sent") return text(StringId::CheckStepRequestSent, detail);
    if (step.step == "proxy_status") return text(StringId::CheckStepProxyStatus, detail);
    if (step.step == "offered") return text(StringId::CheckStepOffered, detail);
    if (step.step == "scheme") return text(StringId::CheckStepScheme, detail);
    if (step.step == "tunnel_open") return text(StringId::CheckStepTunnelOpen, u"");
    if (step.step == "failed") {
        return text(StringId::CheckStepFailed, CauseText(step.detail, text));
    }
    if (step.step == "won") return text(StringId::CheckStepWon, u"");
    if (step.step == "closed") return text(StringId::CheckStepClosed, u"");
    // The wording comes from step.ok, not from any detail.
    if (step.step == "key_exchange") {
        return text(
            step.ok ? StringId::CheckStepKeyExchangeDone : StringId::CheckStepKeyExchangeFailed,
            u"");
    }
    if (step.step == "tried_first") return text(StringId::CheckStepTriedFirst, u"");
    if (step.step == "tls") {
        return step.ok ? text(StringId::CheckStepTlsDone, detail)
                       : text(StringId::CheckStepTlsFailed, CauseText(step.detail, text));
    }
    // A step a later layer adds before its text exists: its id and detail.
    std::u16string id = FromUtf8(step.step);
    return text(StringId::CheckStepProxyState, detail.empty() ? id : id + u": " + detail);
}

}  // namespace

ConnectionCheckInput ConnectionTestInput(const SettingsForm& form, const Settings& settings) {
    ConnectionCheckInput input;
    input.serverHost = settings.ServerAddress();
    input.serverPort = static_cast<uint16_t>(settings.ServerPort());
    // proxyMode keeps its default unless the proxy is on: 2 when automatic, 1 when manual.
    if (form.proxy.useProxy) input.proxyMode = form.proxy.automatic ? 2 : 1;
    input.proxyHost = form.proxyAddress;
    // A mistyped port becomes 0 instead of failing the test.
    input.proxyPort = PortFromText(form.proxyPort);
    input.proxyId = form.proxyId;
    input.proxyPassword = form.proxyPassword;
    // TLS as the file has it: the window shows those keys without editing.
    input.tls = settings.ServerTls() != 0;
    input.tlsPin = settings.ServerTlsPin();
    // Runs after the proxy fields are filled in, since the recalled route belongs to these proxy
    // settings.
    input.RecallPreferred(settings);
    return input;
}

std::vector<std::u16string> ConnectionTestLines(const ConnectionCheckReport& report,
                                                const ConnectionCheckInput& input,
                                                const TextLookup& text) {
    std::vector<std::u16string> lines;
    for (const ConnectionCheckStep& step : report.steps) {
        // A step without a time (ms below zero) gets blank padding instead of a bracketed time.
        std::u16string line = step.ms >= 0 ? FormatWide(u"[%d ms] ", {step.ms}) : u"        ";
        line += RouteLabel(step.route, input, text) + u": " + StepText(step, text);
        lines.push_back(std::move(line));
    }
    // The outcomes are checked in order: success, then a TLS failure, then a route that was
    // reached but failed its key exchange, else every route failed. Because tlsFailed is tested
    // before winner, a TLS failure on a reached route reports the per-route failures.
    if (report.Succeeded()) {
        lines.push_back(
            text(StringId::ConnectionTestReached, RouteLabel(*report.winner, input, text)));
    } else if (report.tlsFailed) {
        lines.push_back(
            text(StringId::ConnectionTestTlsFailed, RouteFailuresText(report.failures, text)));
    } else if (report.winner) {
        lines.push_back(text(StringId::ConnectionTestKeyExchangeFailed,
                             RouteLabel(*report.winner, input, text)));
    } else {
        lines.push_back(
            text(StringId::ConnectionTestFailed, RouteFailuresText(report.failures, text)));
    }
    return lines;
}

}  // namespace ostiva
