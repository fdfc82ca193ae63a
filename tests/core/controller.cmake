dorvelle_add_test(test_core_controller SOURCES ControllerTest.cpp ControllerTestDoubles.h
  LIBS dorvelle_core)
