# dorvelle --headless posting alerts to a notification server stand-in. with-keyring gives the run
# a private session bus that activates nothing (so the real notification server never starts)
# and a keyring for the sign-in.
dorvelle_add_test(test_app_alerts_e2e SOURCES AlertsEndToEndTest.cpp WRAPPER with-keyring
  TIMEOUT 180)
add_dependencies(test_app_alerts_e2e dorvelle dorvelle-share-sim dorvelle-notification-stand-in)
