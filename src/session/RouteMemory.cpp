/*
 * Remembers which route last reached the server, per proxy settings. A 64-bit FNV-1a hash of mode,
 * host, port and user name, written as 16 hex digits, is stored after the route id in one settings
 * value. RecallRoute returns a route only when the stored fingerprint equals the current one.
 * RememberRoute skips the write when the value is unchanged.
 */
#include "session/RouteMemory.h"

#include <cstdint>

#include "settings/SettingsKeys.h"
#include "util/Format.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

constexpr TextKey kLastRoute{u"routes", u"last", 40, u""};

constexpr RouteKind kRoutes[] = {RouteKind::Direct, RouteKind::HttpConnect, RouteKind::Socks4,
                                 RouteKind::Socks5};

// FNV-1a, 64 bits: a change detector, not a secret-keeping hash.
void Mix(uint64_t* hash, std::string_view bytes) {
    // Each byte is XORed in and then multiplied by the FNV prime; the unsigned multiplication
    // wraps modulo 2^64.
    for (unsigned char c : bytes) {
        *hash ^= c;
        *hash *= 1099511628211ull;
    }
    // A separator, so that ("ab", "c") and ("a", "bc") differ.
    *hash ^= 0xFF;
    *hash *= 1099511628211ull;
}

}  // namespace

std::string ProxySettingsFingerprint(int mode, std::u16string_view host, int port,
                                     std::u16string_view id) {
    uint64_t hash = 14695981039346656037ull;
    Mix(&hash, std::to_string(mode));
    Mix(&hash, ToUtf8(host));
    Mix(&hash, std::to_string(port));
    Mix(&hash, ToUtf8(id));
    char text[17];
    // %016llx pads with zeros to exactly 16 digits, which with the terminator fills text[17].
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::optional<RouteKind> RecallRoute(const Settings& settings, const std::string& fingerprint) {
    std::string stored = ToUtf8(settings.Read(kLastRoute));
    // Splits at the first blank, and everything after it must equal the fingerprint exactly. A
    // value with no blank yields nullopt.
    auto blank = stored.find(' ');
    if (blank == std::string::npos || stored.substr(blank + 1) != fingerprint) return std::nullopt;
    std::string id = stored.substr(0, blank);
    // Only the four kinds in kRoutes can be recalled; any other id yields nullopt.
    for (RouteKind route : kRoutes) {
        if (id == RouteKindId(route)) return route;
    }
    return std::nullopt;
}

bool RememberRoute(Settings& settings, RouteKind route, const std::string& fingerprint) {
    std::string value = std::string(RouteKindId(route)) + " " + fingerprint;
    // An unchanged value returns true without writing, so remembering the same route again costs
    // no file write.
    if (ToUtf8(settings.Read(kLastRoute)) == value) return true;
    return settings.Write(kLastRoute, FromUtf8(value));
}

}  // namespace ostiva
