#pragma once

#include "StepperBinding.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace dorvelle {

// An integer stepper: a right-aligned value label, 72 points wide, and a pair of − / + buttons.
// It moves by the binding's step, stops at its limits (no wrap-around), and after each change
// updates the label through the binding's format and calls its onChange. The arrow keys step
// too while it has focus.
class Stepper : public QWidget {
    Q_OBJECT
public:
    // value: the stored value; shown rounded to a whole number within the limits.
    Stepper(StepperBinding binding, double value, QWidget* parent = nullptr);

    int value() const { return _value; }
    const StepperBinding& binding() const { return _binding; }
    QLabel* valueLabel() const { return _label; }
    QToolButton* incrementButton() const { return _up; }
    QToolButton* decrementButton() const { return _down; }

    // As if the user clicked `steps` times up (positive) or down (negative).
    void stepBy(int steps);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    StepperBinding _binding;
    int _value;
    QLabel* _label;
    QToolButton* _down;
    QToolButton* _up;
};

} // namespace dorvelle
