#pragma once

#include "PaneContext.h"
#include "StepperBinding.h"

namespace dorvelle {

// Units, the target range and the delta.
QWidget* makeDisplayPane(const PaneContext& context);

// The stepper of a threshold in mg/dL: limits, step 5, "N mg/dL".
StepperBinding thresholdBinding(int minimum, int maximum, std::function<void(int)> onChange);

} // namespace dorvelle
