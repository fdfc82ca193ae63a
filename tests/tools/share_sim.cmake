dorvelle_add_test(test_tools_share_sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShareSimulatorTest.cpp
  LIBS dorvelle_sharesim PkgConfig::HTTPLIB)
# One test runs the command-line server.
add_dependencies(test_tools_share_sim dorvelle-share-sim)
