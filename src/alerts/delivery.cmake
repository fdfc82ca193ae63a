# Delivery of alert notifications and the notification permission guidance.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NotificationCenter.h
  ${CMAKE_CURRENT_LIST_DIR}/InMemoryNotificationCenter.h
  ${CMAKE_CURRENT_LIST_DIR}/InMemoryNotificationCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationScheduler.h
  ${CMAKE_CURRENT_LIST_DIR}/NotificationScheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PermissionGuidance.h
  ${CMAKE_CURRENT_LIST_DIR}/PermissionGuidance.cpp
)
list(APPEND LIB_LINKS QCoro6::Core)
