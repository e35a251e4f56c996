# Each test runs in a D-Bus session with a GNOME keyring of its own
# (support/keyring-session.sh), against the real server and console.
set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
  bash ${CMAKE_CURRENT_SOURCE_DIR}/support/keyring-session.sh)
add_dependencies(${target} ostiva-cli ostiva-server ostiviewer)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/cli/CliProcess.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/cli)
target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
target_compile_definitions(${target} PRIVATE
  OSTIVA_CLI_PATH="$<TARGET_FILE:ostiva-cli>"
  OSTIVIEWER_PATH="$<TARGET_FILE:ostiviewer>")
