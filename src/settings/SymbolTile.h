#pragma once

#include "SettingsColors.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace dorvelle {

// A rounded square filled with a colour, with a white symbol in the middle: the sidebar's pane
// tiles and the tiles at the start of every settings row. A tile that follows the accent is
// filled with the system accent colour while the icon-style preference says so, and redraws
// when that preference or the desktop's colours change.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int side = 22;
        qreal cornerRadius = 5;
        // The symbol is fitted into a square of this side at the centre.
        qreal symbolBox = 13;
        // How far the fill is blended toward a 40% grey (0…1).
        qreal greyBlend = 0;
    };
    static Style rowStyle() { return {22, 5, 13, 0}; }
    static Style sidebarStyle() { return {20, 5, 12, 0.15}; }

    SymbolTile(QString symbol, QColor tint, Style style, bool followsAccent,
               QWidget* parent = nullptr);
    SymbolTile(QString symbol, TileTint tint, Style style, bool followsAccent,
               QWidget* parent = nullptr);

    const QString& symbol() const { return _symbol; }
    bool followsAccent() const { return _followsAccent; }
    void setTint(QColor tint);
    void setTint(TileTint tint);
    // The colour the square is filled with now.
    QColor fillColor() const;

    QSize sizeHint() const override { return {_style.side, _style.side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _symbol;
    QColor _color;
    std::optional<TileTint> _named;
    Style _style;
    bool _followsAccent;
};

// The 22-point tile of a settings row; it follows the accent.
class RowGlyphTile : public SymbolTile {
    Q_OBJECT
public:
    RowGlyphTile(QString symbol, TileTint tint, QWidget* parent = nullptr)
        : SymbolTile(std::move(symbol), tint, rowStyle(), true, parent) {}
    RowGlyphTile(QString symbol, QColor tint, QWidget* parent = nullptr)
        : SymbolTile(std::move(symbol), tint, rowStyle(), true, parent) {}
};

} // namespace dorvelle
