/*
 * Holds the stepper's arithmetic: turning a stored double into a shown integer, clamped stepping,
 * and the label text.
 */
#include "StepperBinding.h"

#include <algorithm>
#include <cmath>

namespace dorvelle {

int StepperBinding::shownValue(double stored) const {
    // NaN and infinities show as the minimum. Otherwise, with limits 0..10, 7.6 rounds to 8 and
    // 12.4 clamps to 10.
    if (!std::isfinite(stored)) {
        return minimum;
    }
    const double clamped = std::clamp(std::round(stored), double(minimum), double(maximum));
    return static_cast<int>(clamped);
}

int StepperBinding::stepped(int value, int steps) const {
    // The sum is computed in long long so that steps times step cannot overflow before clamping.
    // For example, value 95, 3 steps of 5 gives 110, shown as 100.
    const long long next = static_cast<long long>(value) + static_cast<long long>(steps) * step;
    return static_cast<int>(std::clamp<long long>(next, minimum, maximum));
}

QString StepperBinding::label(int value) const {
    return format ? format(value) : QString::number(value);
}

} // namespace dorvelle
