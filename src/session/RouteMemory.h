#pragma once
// Which route last reached the server, kept per proxy settings: info.dat's
// "routes"/"last" holds the route's id and a fingerprint of the proxy
// settings it worked with ("http_connect 5f1c0e2a9b3d7a10"). The
// fingerprint covers the mode, host, port and user name, never the
// password; a change of any of them makes the memory stale, so it is
// forgotten.

#include <optional>
#include <string>

#include "util/FailureReason.h"

namespace ostiva {

class Settings;

// The fingerprint of the proxy settings a route is remembered for.
std::string ProxySettingsFingerprint(int mode, std::u16string_view host, int port,
                                     std::u16string_view id);

// The remembered route when it was remembered for these settings.
std::optional<RouteKind> RecallRoute(const Settings& settings, const std::string& fingerprint);
// Keeps `route` for these settings; false when the file could not be written.
bool RememberRoute(Settings& settings, RouteKind route, const std::string& fingerprint);

}  // namespace ostiva
