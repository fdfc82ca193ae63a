/*
 * Implements the drawn on/off switch and its bridge to assistive technology. The constructor
 * installs a factory once per process. That factory gives each ContrastToggle a
 * ContrastToggleAccessible interface, which reports it as a checkable check box and sends press
 * and toggle actions to click(). A user click emits changed. Any change of the checked state,
 * including one made from code, notifies assistive technology. paintEvent draws the track, knob,
 * shadow and focus ring in colours taken from the palette.
 */
#include "ContrastToggle.h"

#include "SettingsColors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace dorvelle {

namespace {

class ContrastToggleAccessible : public QAccessibleWidget {
public:
    explicit ContrastToggleAccessible(ContrastToggle* toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    // The factory creates this interface only for a ContrastToggle, so the widget can be cast back
    // to one.
    ContrastToggle* toggle() const { return static_cast<ContrastToggle*>(widget()); }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            // The name is the accessible name, or the tooltip when that is empty.
            const QString name = toggle()->accessibleName();
            return name.isEmpty() ? toggle()->toolTip() : name;
        }
        case QAccessible::Value:
            return toggle()->isOn() ? QStringLiteral("on") : QStringLiteral("off");
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isOn();
        return s;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            // Both actions go through click(), so an assistive action emits changed just as a
            // mouse click does.
            toggle()->click();
        }
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Qt passes the meta-object class name, which includes the namespace; any other class gets
    // nullptr, which leaves it to other factories or the default.
    if (className == QLatin1String("dorvelle::ContrastToggle") && object &&
        object->isWidgetType()) {
        return new ContrastToggleAccessible(static_cast<ContrastToggle*>(object));
    }
    return nullptr;
}

} // namespace

ContrastToggle::ContrastToggle(bool isOn, QColor onColor, QWidget* parent)
    : QAbstractButton(parent)
    , _onColor(onColor) {
    // Initialising a function-local static runs the installation exactly once, however many
    // toggles are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCheckable(true);
    setChecked(isOn);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // clicked comes from the mouse, the space bar and the accessibility actions only.
    connect(this, &QAbstractButton::clicked, this, [this](bool on) { Q_EMIT changed(on); });
    // toggled also fires for setOn, so screen readers hear of every change; the event's state
    // marks only checked as changed.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (QAccessible::isActive()) {
            QAccessible::State changedState;
            changedState.checked = true;
            QAccessibleStateChangeEvent event(this, changedState);
            QAccessible::updateAccessibility(&event);
        }
    });
}

void ContrastToggle::setOnColor(QColor color) {
    _onColor = color;
    update();
}

void ContrastToggle::paintEvent(QPaintEvent*) {
    const SettingsColors colors = SettingsColors::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is inset by 1 so the off-state outline stays inside the widget: at the 44×26 size
    // hint it is 42×24 with radius 12.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    if (isOn()) {
        painter.fillPath(capsule, _onColor.isValid() ? _onColor : colors.accent);
    } else {
        painter.fillPath(capsule, colors.tertiaryLabel);
        painter.setPen(QPen(colors.separator, 1));
        painter.drawPath(capsule);
    }
    // The knob sits 3 points inside the track on every side, 24 - 6 = 18 across, at the right end
    // when on and at the left end when off.
    const qreal knob = track.height() - 6;
    const qreal x = isOn() ? track.right() - 3 - knob : track.left() + 3;
    const QRectF knobRect(x, track.top() + 3, knob, knob);
    painter.setPen(Qt::NoPen);
    // A soft shadow one point below the knob.
    for (int ring = 2; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, 36 / ring));
        painter.drawEllipse(
            knobRect.translated(0, 1).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5));
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    // The focus ring is drawn half a point in with radius + 1, so it follows the curve of the
    // track inset by 1.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.accent, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1,
                                radius + 1);
    }
}

} // namespace dorvelle
