# The receive loop's thread and how it stops (also under ThreadSanitizer).
list(APPEND threaded_suites ReceiveLoopThread)
# The route chain's race: a thread per route (also under ThreadSanitizer).
list(APPEND threaded_suites RouteRace)
# Reconnection: its thread against the test's (also under ThreadSanitizer).
list(APPEND threaded_suites ReconnectorThread ReconnectorRaces)
