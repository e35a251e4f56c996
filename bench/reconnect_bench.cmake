# Runs the bundled server built beside it.
add_dependencies(${name} ostiva-server)
target_compile_definitions(${name} PRIVATE OSTIVA_SERVER_PATH="$<TARGET_FILE:ostiva-server>")
