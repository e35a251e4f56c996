#pragma once
// `ostiva-cli --check-connection`: the connection test's report as JSON
// lines, one "check_step" event per step and one "check_result" at the end.
//   {"event":"check_step","route":"direct","step":"started","ms":0}
//   {"event":"check_step","route":"http_connect","step":"proxy_status",
//    "detail":"status 407, Basic"}
//   {"event":"check_result","ok":true,"route":"http_connect"}
//   {"event":"check_result","ok":false,"routes":[{...each route's reason}]}
// "ms" is left out where the step's time is not known.

#include <vector>

#include "CliEvents.h"
#include "session/ConnectionCheck.h"

namespace ostiva::cli {

std::vector<Event> ConnectionCheckEvents(const ConnectionCheckReport& report);

}  // namespace ostiva::cli
