/*
 * Builds one settings row as a horizontal line: a glyph tile, a column with the title and an
 * optional description under it, and an optional control on the right. The title is set as plain
 * text, so markup in it shows literally. The description is a wrapping label in a smaller
 * secondary-colour font.
 */
#include "SettingsRow.h"

#include "SettingsMetrics.h"
#include "SymbolTile.h"
#include "Typography.h"
#include "WrappedHeightLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dorvelle {

SettingsRow::SettingsRow(const QString& symbol, TileTint tint, const QString& title,
                         const QString& description, QWidget* control, const QString& toolTip,
                         QWidget* parent)
    : QWidget(parent)
    , _tile(new RowGlyphTile(symbol, tint))
    , _title(new QLabel(title))
    , _control(control) {
    // Even a one-line row with no control keeps the shared minimum height, so rows line up across
    // cards.
    setMinimumHeight(SettingsMetrics::rowMinHeight);
    auto* line = new QHBoxLayout(this);
    line->setSpacing(8);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(_tile, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    _title->setFont(uiFont(13));
    _title->setTextFormat(Qt::PlainText);
    column->addWidget(_title);
    if (!description.isEmpty()) {
        auto* label = new WrappedHeightLabel(description);
        label->setFont(uiFont(11));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SettingsColors::of(palette).secondaryLabel);
        label->setPalette(palette);
        // The description gives up width before the control does.
        label->setHorizontalPolicy(QSizePolicy::Ignored);
        _description = label;
        column->addWidget(label);
    }
    // Stretch factor 1 gives the text column all spare width, which pushes the control against the
    // right edge at its own size.
    line->addLayout(column, 1);
    // A null control leaves only tile and text in the row, and any tooltip passed in is not
    // applied to anything.
    if (_control) {
        if (!toolTip.isEmpty()) {
            _control->setToolTip(toolTip);
        }
        line->addWidget(_control, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

} // namespace dorvelle
