# Clock, sleep-counting sleeper and wake notices for the controller.
list(APPEND LIB_SOURCES
  SystemClock.h SystemClock.cpp
  BootTimeSleeper.h BootTimeSleeper.cpp
  LogindWakeSource.h LogindWakeSource.cpp
)
list(APPEND LIB_LINKS dorvelle_core Qt6::DBus QCoro6::Core)
