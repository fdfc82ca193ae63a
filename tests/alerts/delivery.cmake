# Delivery of alert notifications and the permission guidance, against the in-memory center.
dorvelle_add_test(test_alerts_delivery
  SOURCES DeliveryTest.cpp
  LIBS dorvelle_alerts)
