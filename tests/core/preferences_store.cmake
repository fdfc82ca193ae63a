dorvelle_add_test(test_core_preferences_store
  SOURCES PreferencesStoreTest.cpp
  LIBS dorvelle_preferences)
