# The commands that run the glucose controller, and current-glucose.
list(APPEND APP_SOURCES
  ControllerSession.h ControllerSession.cpp
  HeadlessCommand.cpp
  AccountCommands.cpp
  StatusCommand.cpp
  CurrentGlucoseCommand.cpp
)
list(APPEND APP_LINKS dorvelle_core dorvelle_platform dorvelle_sharesim QCoro6::Core)
