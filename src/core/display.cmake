# Display state and the texts of the readout, tooltip and dropdown.
list(APPEND CORE_SOURCES
  GlucoseDisplayState.h GlucoseDisplayState.cpp
  StatusTexts.h StatusTexts.cpp
)
list(APPEND CORE_LINKS dorvelle_model dorvelle_share)
