dorvelle_add_test(test_app_prefs
  SOURCES PrefsCommandTest.cpp
  LIBS dorvelle_platform)
add_dependencies(test_app_prefs dorvelle)
