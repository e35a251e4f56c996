# The logins go to the bundled server built beside the benchmark.
add_dependencies(${name} ostiva-server)
