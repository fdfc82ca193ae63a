# Preferences file and Secret Service keychain.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FilePreferencesStore.h ${CMAKE_CURRENT_LIST_DIR}/FilePreferencesStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecretServiceKeychain.h ${CMAKE_CURRENT_LIST_DIR}/SecretServiceKeychain.cpp
)
list(APPEND LIB_LINKS dorvelle_preferences dorvelle_share PkgConfig::LIBSECRET)
