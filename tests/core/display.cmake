dorvelle_add_test(test_core_status_texts
  SOURCES StatusTextsTest.cpp
  LIBS dorvelle_core)
