# dorvelle prefs: the stored settings from the command line.
list(APPEND APP_SOURCES PrefsCommand.cpp)
list(APPEND APP_LINKS dorvelle_platform)
