# The Share client's session logic against an in-memory transport: coalescing, retries, session
# renewal and cancellation, with recorded waits instead of real ones.
dorvelle_add_test(test_share_client
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client/DexcomShareClientTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/client/FakeHttpTransport.h
          ${CMAKE_CURRENT_LIST_DIR}/client/TaskOutcome.h
          ${CMAKE_CURRENT_LIST_DIR}/ShareTestPrinting.h
  LIBS dorvelle_share QCoro6::Core)
target_include_directories(test_share_client PRIVATE ${CMAKE_CURRENT_LIST_DIR})
