# The model links QtCore only: these tests build without any GUI module.
dorvelle_add_test(test_model_glucose_types
  SOURCES GlucoseTypesTest.cpp
  LIBS dorvelle_model)
dorvelle_add_test(test_model_time_in_range
  SOURCES TimeInRangeStatsTest.cpp
  LIBS dorvelle_model)
dorvelle_add_test(test_model_sparkline
  SOURCES SparklineTest.cpp
  LIBS dorvelle_model)
