# TLS to the real server built beside the tests: served by the server
# itself, and by a real stunnel in front of the plain server; through the
# loopback proxies (the fixture starts them when these tests run). The
# certificates are made by the tests with OpenSSL.
add_dependencies(${target} ostiva-server)
target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json OpenSSL::SSL OpenSSL::Crypto)
set(test_properties FIXTURES_REQUIRED test_peers)
# The command-line console's TLS tests drive the real ostiva-cli with the
# cli tests' driver.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/cli/CliProcess.cpp)
add_dependencies(${target} ostiva-cli ostiviewer)
target_compile_definitions(${target} PRIVATE
  OSTIVA_CLI_PATH="$<TARGET_FILE:ostiva-cli>"
  OSTIVIEWER_PATH="$<TARGET_FILE:ostiviewer>")
