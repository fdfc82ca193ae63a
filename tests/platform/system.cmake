dorvelle_add_test(test_platform_system SOURCES SystemTest.cpp LIBS dorvelle_platform Qt6::DBus)
