# HTTP for the Share client on QNetworkAccessManager, and the factory that builds real clients.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QNetworkHttpTransport.h ${CMAKE_CURRENT_LIST_DIR}/QNetworkHttpTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DexcomShareClientFactory.h ${CMAKE_CURRENT_LIST_DIR}/DexcomShareClientFactory.cpp
)
list(APPEND LIB_LINKS dorvelle_share Qt6::Network QCoro6::Core QCoro6::Network)
