# Several processes saving into one private keyring at once; the test binary is its own worker.
dorvelle_add_test(test_platform_keychain_contention
  SOURCES KeychainContentionTest.cpp
  LIBS dorvelle_platform
  WRAPPER with-keyring
  TIMEOUT 300)
