# The signed-in Share client: sessions, coalesced sign-in with retries, and the HTTP interface
# it talks through.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShareClient.h
  ${CMAKE_CURRENT_LIST_DIR}/HttpTransport.h
  ${CMAKE_CURRENT_LIST_DIR}/Waiter.h ${CMAKE_CURRENT_LIST_DIR}/Waiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DexcomShareClient.h ${CMAKE_CURRENT_LIST_DIR}/DexcomShareClient.cpp
)
list(APPEND LIB_LINKS dorvelle_model QCoro6::Core)
