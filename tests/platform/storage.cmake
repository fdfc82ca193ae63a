dorvelle_add_test(test_platform_preferences_file
  SOURCES FilePreferencesStoreTest.cpp
  LIBS dorvelle_platform)
