# Stored account: name and region in the preferences, the password in the keychain.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.h
  ${CMAKE_CURRENT_LIST_DIR}/InMemoryKeychain.h ${CMAKE_CURRENT_LIST_DIR}/InMemoryKeychain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CredentialsStore.h ${CMAKE_CURRENT_LIST_DIR}/CredentialsStore.cpp
)
list(APPEND LIB_LINKS dorvelle_preferences)
