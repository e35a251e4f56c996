# The console's windows and the web engine; the page comes from the bundled
# server built beside it.
if(TARGET ostiva_ui)
  target_link_libraries(${name} PRIVATE ostiva_ui)
endif()
target_compile_definitions(${name} PRIVATE OSTIVA_BINARY_DIR_FOR_BENCH="${CMAKE_BINARY_DIR}")
if(TARGET ostiva-server)
  add_dependencies(${name} ostiva-server)
endif()
