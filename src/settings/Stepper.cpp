/*
 * Lays out a value label with down and up buttons. Button clicks and the arrow keys all go through
 * stepBy, which asks the binding for the next value, refreshes the label and button states, and
 * calls onChange only when the value moved. The stored value is normalised by the binding before
 * the first refresh.
 */
#include "Stepper.h"

#include "SettingsColors.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace dorvelle {

Stepper::Stepper(StepperBinding binding, double value, QWidget* parent)
    : QWidget(parent)
    , _binding(std::move(binding))
    , _value(_binding.shownValue(value))
    , _label(new QLabel)
    , _down(new QToolButton)
    , _up(new QToolButton) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);

    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setLayoutPointSize(digits, 12);
    _label->setFont(digits);
    _label->setFixedWidth(72);
    _label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, SettingsColors::of(palette).secondaryLabel);
    _label->setPalette(palette);
    line->addWidget(_label);

    _down->setText(QStringLiteral("\u2212"));
    _down->setAccessibleName(QStringLiteral("Decrease"));
    _down->setObjectName(QStringLiteral("decrement"));
    _up->setText(QStringLiteral("+"));
    _up->setAccessibleName(QStringLiteral("Increase"));
    _up->setObjectName(QStringLiteral("increment"));
    for (QToolButton* button : {_down, _up}) {
        button->setFixedSize(22, 22);
        // Holding a button repeats clicked, and each repeat is a single step.
        button->setAutoRepeat(true);
        // Focus stays on the stepper instead of going to a button, so the stepper's keyPressEvent
        // receives the arrow keys.
        button->setFocusPolicy(Qt::NoFocus);
        line->addWidget(button);
    }
    connect(_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void Stepper::stepBy(int steps) {
    const int next = _binding.stepped(_value, steps);
    // At a limit, stepped returns the same value. For example, with maximum 100 and value 100,
    // stepping up changes nothing and calls no onChange.
    if (next == _value) {
        return;
    }
    _value = next;
    refresh();
    if (_binding.onChange) {
        _binding.onChange(_value);
    }
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        stepBy(1);
    } else if (event->key() == Qt::Key_Down) {
        stepBy(-1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void Stepper::refresh() {
    _label->setText(_binding.label(_value));
    // The buttons grey out at the limits. For example, with minimum 0 and value 0, only + stays
    // enabled.
    _down->setEnabled(_value > _binding.minimum);
    _up->setEnabled(_value < _binding.maximum);
}

} // namespace dorvelle
