# Runs the built dorvelle and dorvelle-share-sim as processes, inside a private session bus with a
# real keyring.
dorvelle_add_test(test_app_headless SOURCES HeadlessTest.cpp WRAPPER with-keyring TIMEOUT 180)
add_dependencies(test_app_headless dorvelle dorvelle-share-sim)
