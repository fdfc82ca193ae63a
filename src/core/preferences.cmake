# Typed preference keys and their defaults; GlucoseUnit comes from the model.
list(APPEND PREFERENCES_SOURCES Preferences.h Preferences.cpp)
list(APPEND PREFERENCES_LINKS dorvelle_model)
