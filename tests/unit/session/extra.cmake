# The receive loop's thread and how it stops (also under ThreadSanitizer).
list(APPEND threaded_suites ReceiveLoopThread)
# Reconnection: its thread against the test's (also under ThreadSanitizer).
list(APPEND threaded_suites ReconnectorThread ReconnectorRaces)
