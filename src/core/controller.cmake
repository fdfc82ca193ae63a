# The glucose controller and the time and wake interfaces it is given.
list(APPEND CORE_SOURCES
  Clock.h
  Sleeper.h
  WakeSource.h
  GlucoseController.h GlucoseController.cpp
)
list(APPEND CORE_LINKS dorvelle_model dorvelle_share dorvelle_preferences QCoro6::Core)
