# Preferences file and Secret Service keychain.
list(APPEND LIB_SOURCES
  FilePreferencesStore.h FilePreferencesStore.cpp
)
list(APPEND LIB_LINKS dorvelle_preferences)
