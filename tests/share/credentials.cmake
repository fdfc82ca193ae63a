dorvelle_add_test(test_share_credentials
  SOURCES CredentialsStoreTest.cpp
  LIBS dorvelle_share)
