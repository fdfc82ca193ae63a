#pragma once

#include <QString>

namespace dorvelle {

class GlucoseController;

// A one-word name for what the readout shows, for status bars to style it by: "low",
// "in-range" or "high" for a reading, otherwise "signed-out", "loading" or "error".
QString readoutClass(const GlucoseController& controller);

} // namespace dorvelle
