# Wire format: regions, errors, request building and answer parsing. Pure; no network.
dorvelle_add_test(test_share_region_error
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DexcomRegionErrorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShareTestPrinting.h
  LIBS dorvelle_share)
dorvelle_add_test(test_share_request
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShareRequestTest.cpp
  LIBS dorvelle_share)
dorvelle_add_test(test_share_parsing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DexcomShareParsingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShareTestPrinting.h
  LIBS dorvelle_share)
