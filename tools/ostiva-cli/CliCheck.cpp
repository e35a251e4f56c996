/*
 * Turns a connection check report into JSON-line events. There is one check_step per step in
 * report order, then a single check_result that names the winning route and, on failure, each
 * route's kept reason.
 */
#include "CliCheck.h"

namespace ostiva::cli {

std::vector<Event> ConnectionCheckEvents(const ConnectionCheckReport& report) {
    std::vector<Event> events;
    for (const ConnectionCheckStep& step : report.steps) {
        Event event = {{"event", "check_step"},
                       {"route", RouteKindId(step.route)},
                       {"step", step.step},
                       {"ok", step.ok}};
        if (step.ms >= 0) event["ms"] = step.ms;
        if (!step.detail.empty()) event["detail"] = step.detail;
        events.push_back(std::move(event));
    }
    Event result = {{"event", "check_result"}, {"ok", report.Succeeded()}};
    if (report.winner) result["route"] = RouteKindId(*report.winner);
    // A winner without a finished key exchange means a route connected but a later stage failed.
    // tlsFailed chooses which of the two stages is named.
    if (report.winner && !report.keyExchangeDone) {
        result["failed_step"] = report.tlsFailed ? "tls" : "key_exchange";
    }
    // routes appears only when reasons were kept; for example, two failed routes give a
    // two-element array in failure order.
    if (!report.failures.empty()) {
        Event routes = Event::array();
        for (const FailureReason& reason : report.failures) {
            routes.push_back(RouteFailureFields(reason));
        }
        result["routes"] = std::move(routes);
    }
    events.push_back(std::move(result));
    return events;
}

}  // namespace ostiva::cli
