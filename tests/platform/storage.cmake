dorvelle_add_test(test_platform_preferences_file
  SOURCES FilePreferencesStoreTest.cpp
  LIBS dorvelle_platform)

dorvelle_add_test(test_platform_secret_service
  SOURCES SecretServiceKeychainTest.cpp
  LIBS dorvelle_platform PkgConfig::LIBSECRET
  WRAPPER with-keyring
  TIMEOUT 180)

dorvelle_add_test(test_platform_secret_service_absent
  SOURCES SecretServiceAbsentTest.cpp
  LIBS dorvelle_platform
  WRAPPER with-keyring
  ENV WITH_KEYRING_DAEMON=no)
