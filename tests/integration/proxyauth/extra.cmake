# The Kerberos and NTLMv2 peers (scripts/auth-services.sh: a KDC with its
# realm, squid with Negotiate, squid with Negotiate and Basic, squid with an
# NTLMv2-only authenticator) as the fixture auth_peers: started for these
# tests and stopped again, ending only what the start began. They listen on
# the client namespace's link as well, so the start and the stop both need
# test_peers (which makes the namespace): it then stays up until the stop.
set(auth_peers_record ${CMAKE_BINARY_DIR}/auth-peers.started)
add_test(NAME auth_peers_start
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/auth-services.sh start --record ${auth_peers_record})
add_test(NAME auth_peers_stop
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/auth-services.sh stop --only ${auth_peers_record})
set_tests_properties(auth_peers_start PROPERTIES FIXTURES_SETUP auth_peers)
set_tests_properties(auth_peers_stop PROPERTIES FIXTURES_CLEANUP auth_peers)
set_tests_properties(auth_peers_start auth_peers_stop PROPERTIES
  FIXTURES_REQUIRED test_peers LABELS fixture TIMEOUT 120 SKIP_RETURN_CODE ${OSTIVA_SKIPPED_EXIT_CODE})
set(test_properties FIXTURES_REQUIRED auth_peers)
# The logins start the real server built beside them and use the session
# tests' console fixture (which reads the server's JSON answers); the
# connection tests run the CLI.
add_dependencies(${target} ostiva-server ostiva-cli)
target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
