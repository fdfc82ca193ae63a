# Wire format of the Share service: regions, errors, requests and the parsing of answers.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DexcomError.h ${CMAKE_CURRENT_LIST_DIR}/DexcomError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DexcomRegion.h ${CMAKE_CURRENT_LIST_DIR}/DexcomRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareRequest.h ${CMAKE_CURRENT_LIST_DIR}/ShareRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DexcomShareParsing.h ${CMAKE_CURRENT_LIST_DIR}/DexcomShareParsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareClient.h
)
list(APPEND LIB_LINKS dorvelle_model QCoro6::Core)
