#pragma once

#include <QAbstractButton>
#include <QColor>

namespace dorvelle {

// An on/off switch drawn by the application, so it reads clearly on every desktop theme: a
// capsule track, filled with onColor when on, and a white knob. A click or the space bar flips
// it and emits changed(isOn); setting it from code does not. For assistive technology it is a
// check box whose name is its accessible name (or its tooltip) and whose value is "on" or
// "off"; its press and toggle actions flip it.
class ContrastToggle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int trackW = 44;
    static constexpr int trackH = 26;

    explicit ContrastToggle(bool isOn, QColor onColor = {}, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    // An invalid colour (the default) uses the system accent colour.
    void setOnColor(QColor color);

    QSize sizeHint() const override { return {trackW, trackH}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user flipped it.
    void changed(bool isOn);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _onColor;
};

} // namespace dorvelle
