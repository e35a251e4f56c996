# The bundled server and the route-race peers (scripts/route-race-peers.sh):
# the tests' ServerProcess and its child-process helper are built in here.
target_sources(${name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/support/ServerProcess.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ChildProcess.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/TestServices.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(${name} PRIVATE
  OSTIVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" OSTIVA_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(${name} ostiva-server)
