# Runs the built dorvelle and dorvelle-share-sim as processes, inside a private session bus with a
# real keyring, and once more on a bus without any keyring.
dorvelle_add_test(test_app_headless SOURCES HeadlessTest.cpp WRAPPER with-keyring TIMEOUT 180)
add_dependencies(test_app_headless dorvelle dorvelle-share-sim)
add_test(NAME test_app_headless_no_keyring
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-keyring $<TARGET_FILE:test_app_headless>
          signInWithoutKeyringWorksForThisRunOnly)
set(home ${CMAKE_BINARY_DIR}/test-home/test_app_headless_no_keyring)
file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache)
set_tests_properties(test_app_headless_no_keyring PROPERTIES
  TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;DORVELLE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;WITH_KEYRING_DAEMON=no")
