# The Share client over real HTTP on loopback: QNetworkHttpTransport against the in-process
# Share simulator. Freed memory is scribbled over so that a reply used after its deletion
# crashes instead of passing by luck.
dorvelle_add_test(test_platform_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network/ShareClientNetworkTest.cpp
  LIBS dorvelle_platform dorvelle_share dorvelle_sharesim Qt6::Network QCoro6::Core QCoro6::Network
  ENV MALLOC_PERTURB_=165)
target_include_directories(test_platform_network PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/share ${CMAKE_SOURCE_DIR}/tests/share/client)
