dorvelle_add_test(test_core_preferences
  SOURCES PreferencesTest.cpp
  LIBS dorvelle_preferences)
