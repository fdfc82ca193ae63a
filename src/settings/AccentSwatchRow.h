#pragma once

#include "Preferences.h"

#include <QWidget>

#include <vector>

namespace dorvelle {

// One filled circle per dropdown accent, the chosen one ringed. Clicking a circle (or the arrow
// keys while focused) selects it and emits selected(accent).
class AccentSwatchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 20;
    static constexpr int gap = 10;
    static constexpr int ringPad = 2;
    static constexpr int leading = 3;

    explicit AccentSwatchRow(DropdownAccent selected, QWidget* parent = nullptr);

    const std::vector<DropdownAccent>& accents() const { return _accents; }
    DropdownAccent selectedAccent() const { return _selected; }
    void setSelectedAccent(DropdownAccent accent);
    // Where the swatch of an accent is drawn (for clicks and tests).
    QRect swatchRect(DropdownAccent accent) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void selected(dorvelle::DropdownAccent accent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(DropdownAccent accent);

    std::vector<DropdownAccent> _accents;
    DropdownAccent _selected;
};

} // namespace dorvelle
