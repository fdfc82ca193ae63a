# The desktop notification center against a notification server stand-in on a private bus that
# activates nothing (so a missing server stays missing instead of starting the real one).
if(NOT TARGET dorvelle_notification_standin)
  add_library(dorvelle_notification_standin STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/NotificationStandIn.h
    ${CMAKE_SOURCE_DIR}/tests/support/NotificationStandIn.cpp)
  target_include_directories(dorvelle_notification_standin PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(dorvelle_notification_standin PUBLIC dorvelle_options Qt6::Core Qt6::DBus)

  # For end-to-end runs of the app: logs each Notify call as a JSON line.
  add_executable(dorvelle-notification-stand-in
    ${CMAKE_SOURCE_DIR}/tests/support/notification-stand-in-main.cpp)
  target_link_libraries(dorvelle-notification-stand-in PRIVATE dorvelle_notification_standin)
endif()

dorvelle_add_test(test_platform_notifications
  SOURCES NotificationsTest.cpp
  LIBS dorvelle_platform dorvelle_notification_standin QCoro6::Core
  WRAPPER with-session-bus
  ENV DORVELLE_BUS_ACTIVATION=none
  TIMEOUT 60)
