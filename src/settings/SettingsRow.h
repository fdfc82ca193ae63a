#pragma once

#include "SettingsColors.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace dorvelle {

class RowGlyphTile;

// One line of a settings card: a symbol tile, the title with an optional description under
// it, and the control on the trailing side. The tooltip, when given, goes on the control.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& symbol, TileTint tint, const QString& title,
                const QString& description, QWidget* control, const QString& toolTip = {},
                QWidget* parent = nullptr);

    RowGlyphTile* tile() const { return _tile; }
    QLabel* titleLabel() const { return _title; }
    // Absent when the row has no description.
    QLabel* descriptionLabel() const { return _description; }
    QWidget* control() const { return _control; }

private:
    RowGlyphTile* _tile;
    QLabel* _title;
    QLabel* _description = nullptr;
    QWidget* _control;
};

} // namespace dorvelle
