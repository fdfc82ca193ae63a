# Desktop notifications through org.freedesktop.Notifications on the session bus.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FreedesktopNotificationCenter.h
  ${CMAKE_CURRENT_LIST_DIR}/FreedesktopNotificationCenter.cpp
)
list(APPEND LIB_LINKS dorvelle_alerts Qt6::DBus QCoro6::DBus)
