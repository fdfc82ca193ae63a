# dorvelle_add_test(NAME SOURCES file... LIBS target... [WRAPPER script] [TIMEOUT s] [ENV VAR=value...])
#
# Every test gets its own config, data and runtime folders under the build tree so that no test
# can read or overwrite the real user's settings. WRAPPER names a script in tests/support that
# runs the test inside a private service (a D-Bus session, a keyring).
function(dorvelle_add_test name)
  cmake_parse_arguments(T "" "WRAPPER;TIMEOUT" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE dorvelle_options Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    DORVELLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" DORVELLE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(cmd $<TARGET_FILE:${name}> ${T_ARGS})
  if(T_WRAPPER)
    set(cmd ${CMAKE_SOURCE_DIR}/tests/support/${T_WRAPPER} ${cmd})
  endif()
  add_test(NAME ${name} COMMAND ${cmd})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;DORVELLE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENV}")
endfunction()
