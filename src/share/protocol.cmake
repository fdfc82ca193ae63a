# Wire format of the Share service: regions, errors, requests and the parsing of answers.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DexcomError.h ${CMAKE_CURRENT_LIST_DIR}/DexcomError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DexcomRegion.h ${CMAKE_CURRENT_LIST_DIR}/DexcomRegion.cpp
)
list(APPEND LIB_LINKS dorvelle_model QCoro6::Core)
