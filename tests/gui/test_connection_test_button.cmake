# The settings window's connection test against the bundled server through
# the route-race squid, from the route-race namespaces (their fixture).
target_link_libraries(${name} PRIVATE ostiva_test_support)
if(TARGET ostiva-server)
  add_dependencies(${name} ostiva-server)
endif()
set(test_properties FIXTURES_REQUIRED route_race_peers)
