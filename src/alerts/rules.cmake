# Alert rules: zones and settings, the persisted alert memory, the evaluation of each refresh and
# the notification texts.
list(APPEND LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlertKind.h ${CMAKE_CURRENT_LIST_DIR}/AlertKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuietHours.h ${CMAKE_CURRENT_LIST_DIR}/QuietHours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertConfig.h ${CMAKE_CURRENT_LIST_DIR}/AlertConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertNotificationCopy.h ${CMAKE_CURRENT_LIST_DIR}/AlertNotificationCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertState.h ${CMAKE_CURRENT_LIST_DIR}/AlertState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/AlertEvaluation.h ${CMAKE_CURRENT_LIST_DIR}/AlertEvaluation.cpp
)
list(APPEND LIB_LINKS dorvelle_model dorvelle_preferences)
