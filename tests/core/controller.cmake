dorvelle_add_test(test_core_controller SOURCES ControllerTest.cpp ControllerHarness.h
  ControllerTestDoubles.h LIBS dorvelle_core)
