# dorvelle sign-in at a password prompt on a pseudo-terminal.
dorvelle_add_test(test_app_password_prompt SOURCES PasswordPromptTest.cpp)
add_dependencies(test_app_password_prompt dorvelle)
