#pragma once

#include <QString>

#include <functional>

namespace dorvelle {

// What a stepper row does with its value: limits and increment, how the value label reads,
// and who is told about a change. The stepper never wraps around at either end.
struct StepperBinding {
    int minimum = 0;
    int maximum = 100;
    int step = 1;
    std::function<QString(int)> format;
    std::function<void(int)> onChange;

    // A stored value as the stepper shows it: rounded to a whole number, within the limits.
    int shownValue(double stored) const;
    // The value after `steps` clicks up (positive) or down (negative) from value: stops at
    // the limits instead of wrapping.
    int stepped(int value, int steps) const;
    QString label(int value) const;
};

} // namespace dorvelle
