# Alert rules: settings and memory, the evaluation, the notification texts.
dorvelle_add_test(test_alerts_config_state
  SOURCES AlertConfigStateTest.cpp AlertTestPrinting.h
  LIBS dorvelle_alerts)
dorvelle_add_test(test_alerts_notification_copy
  SOURCES AlertNotificationCopyTest.cpp AlertTestPrinting.h
  LIBS dorvelle_alerts)
dorvelle_add_test(test_alerts_evaluation
  SOURCES AlertEvaluationTest.cpp AlertTestPrinting.h
  LIBS dorvelle_alerts)
