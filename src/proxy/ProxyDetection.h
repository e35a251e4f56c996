#pragma once
// Finding the user's proxy (proxy mode 2). Two texts feed the same parsing
// rules: the answer for the probe URL that the user's configuration gives
// (desktop settings and auto-configuration scripts, evaluated by libproxy,
// turned into "host:port;host:port"), read as a proxy list; and the static
// proxy text of the environment (http_proxy and its relatives, reduced to
// "host:port"), read as a static text when the answer names no proxy.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostiva {

// The host name of the service's web site. Detection asks which proxy the
// configuration names for "http://" followed by this name.
inline constexpr std::string_view kServiceWebHost = "www.ostiva.example";

// The longest detection waits for libproxy (which may fetch and run an
// auto-configuration script) before going on without its answer.
inline constexpr int kProxyDetectionTimeoutMs = 10000;

// "http://" + kServiceWebHost, no path.
std::string ProxyProbeUrl();

struct ProxyEndpoint {
    std::u16string host;
    int32_t port = 0;

    bool operator==(const ProxyEndpoint&) const = default;
};

// The proxy-list rule: the text is cut at ";" and, with two or more parts,
// only the first part is kept; that is cut at ":" and, with two or more
// parts, gives the host (first part) and the port (second part read as a
// decimal number: leading blanks skipped, reading stops at the first
// non-digit, 0 without a digit or above 65535). Fewer parts: nothing.
std::optional<ProxyEndpoint> ParseProxyList(std::u16string_view text);

// The static-text rule: the text is cut at ":" only (never at ";"). Two or
// more parts give host and port as above; otherwise the whole text is the
// host and the port is 8080. An empty text gives nothing.
std::optional<ProxyEndpoint> ParseStaticProxyText(std::u16string_view text);

// "scheme://user:password@host:port/path" reduced to "host:port": the
// scheme prefix, the user information and everything from the first "/"
// after the host go; surrounding blanks too.
std::string ProxyTextFromUrl(std::string_view url);

// Looks up one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The first non-empty of http_proxy, HTTP_PROXY, https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY, reduced by ProxyTextFromUrl. A "pac+" value names an
// auto-configuration script, which libproxy evaluates; it is not a static
// text and is skipped here.
std::string StaticProxyFromEnvironment(const EnvironmentLookup& lookup);

// libproxy's answer ("http://host:port", "socks://host:port", "direct://",
// ...) as the "host:port;host:port" text of the proxy-list rule; direct
// entries are left out.
std::string ProxyListFromAnswers(const std::vector<std::string>& answers);

// Asks libproxy for the proxies of `url`, waiting at most `timeoutMs`.
// Nothing when libproxy is not built in, has no answer, or is too slow (its
// worker then finishes on its own and its answer is dropped).
std::optional<std::vector<std::string>> AskSystemProxies(const std::string& url, int timeoutMs);

// Detection over the given sources: the answer for the probe URL first, the
// static text when the answer yields no host and port.
struct ProxyDetectionSources {
    std::function<std::optional<std::vector<std::string>>(const std::string& url)> ask;
    std::string staticText;
};
struct ProxyDetectionResult {
    std::optional<ProxyEndpoint> endpoint;
    std::string how;  // a line for the trace: where the proxy came from, or why none
};
ProxyDetectionResult DetectProxyEndpoint(const ProxyDetectionSources& sources);

}  // namespace ostiva
