# The glucose controller, the time and wake interfaces it is given, and its alert wiring.
list(APPEND CORE_SOURCES
  Clock.h
  Sleeper.h
  WakeSource.h
  GlucoseController.h GlucoseController.cpp
)
list(APPEND CORE_LINKS dorvelle_model dorvelle_share dorvelle_preferences dorvelle_alerts QCoro6::Core)
