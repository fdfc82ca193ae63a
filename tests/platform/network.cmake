# The Share client over real HTTP on loopback: QNetworkHttpTransport against the in-process
# Share simulator.
dorvelle_add_test(test_platform_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network/ShareClientNetworkTest.cpp
  LIBS dorvelle_platform dorvelle_share dorvelle_sharesim Qt6::Network QCoro6::Core QCoro6::Network)
target_include_directories(test_platform_network PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/share ${CMAKE_SOURCE_DIR}/tests/share/client)
