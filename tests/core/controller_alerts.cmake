dorvelle_add_test(test_core_controller_alerts
  SOURCES ControllerAlertsTest.cpp ControllerHarness.h ControllerTestDoubles.h
  LIBS dorvelle_core)
