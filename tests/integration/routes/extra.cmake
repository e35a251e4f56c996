# The logins through squid from the route-race namespaces: the real server
# built beside them, the session tests' console fixture, and the peers of
# scripts/route-race-peers.sh as a fixture of their own (it starts and
# stops its namespaces and its squid; not as root it is skipped, and the
# tests then skip themselves, or fail under CI=true).
add_dependencies(${target} ostiva-server ostiva-cli)
target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
add_test(NAME route_race_peers_start
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/route-race-peers.sh start)
add_test(NAME route_race_peers_stop
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/route-race-peers.sh stop)
set_tests_properties(route_race_peers_start PROPERTIES FIXTURES_SETUP route_race_peers)
set_tests_properties(route_race_peers_stop PROPERTIES FIXTURES_CLEANUP route_race_peers)
set_tests_properties(route_race_peers_start route_race_peers_stop PROPERTIES
  LABELS fixture TIMEOUT 60 SKIP_RETURN_CODE ${OSTIVA_SKIPPED_EXIT_CODE}
  RESOURCE_LOCK route_race_peers)
set(test_properties FIXTURES_REQUIRED route_race_peers)
