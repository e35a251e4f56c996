# The settings window's connection test against the bundled server through
# the route-race squid, from the route-race namespaces, and through the
# squids of each scheme from the client namespace (their fixtures).
target_link_libraries(${name} PRIVATE ostiva_test_support)
if(TARGET ostiva-server)
  add_dependencies(${name} ostiva-server)
endif()
# Set here: a list value would not survive the expansion of test_properties.
set_tests_properties(${name} PROPERTIES
  FIXTURES_REQUIRED "route_race_peers;test_peers;auth_peers")
