/*
 * Builds the panel's footer row: buttons that paint their own icon, label and hover background, a
 * snooze button that pops up a menu of snooze lengths, and the footer widget that creates, wires
 * and places them. Each button takes its sizeHint as its size when constructed, so the footer can
 * place buttons by their widths straight away: left to right from x 0, with Quit pinned to the
 * right edge. Clicks reach the DropdownActions callbacks through connectAction, which does nothing
 * for an empty callback. The footer itself paints only a divider along its top.
 */
#include "DropdownFooter.h"

#include "Symbols.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace dorvelle {

namespace {

QFont buttonFont() {
    return panelFont(12, QFont::Medium);
}
constexpr double glyphSize = 13;
constexpr double padX = 7;
constexpr double padY = 5;
constexpr double iconGap = 4;
constexpr double topPadding = 6;
constexpr int buttonSpacing = 2;

// Calling an empty std::function would throw, so a button whose action is empty stays clickable
// but does nothing. The button is the connection's context, so the connection ends when the button
// is destroyed.
template <typename F>
void connectAction(QAbstractButton* button, F action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

} // namespace

DropdownActionButton::DropdownActionButton(const QString& icon, const QString& label,
                                           const QColor& tint, const QColor& disabledColor,
                                           QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _tint(tint)
    , _disabledColor(disabledColor) {
    setText(label);
    setAttribute(Qt::WA_Hover);
    // The button takes its natural size at once because the footer reads width() and height() to
    // place the buttons before any layout runs.
    resize(sizeHint());
}

// Width is padding on both sides plus the glyph, plus the gap and text advance only when there is
// a label. For example, an icon-only button is 7*2 + 13 = 27 px wide. Height is 10 plus the larger
// of 13 and the font height, rounded up, and does not depend on the label.
QSize DropdownActionButton::sizeHint() const {
    const QFontMetricsF fm(buttonFont());
    double w = padX * 2 + glyphSize;
    if (!text().isEmpty()) {
        w += iconGap + fm.horizontalAdvance(text());
    }
    const double h = padY * 2 + std::max(glyphSize, fm.height());
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

// Repaints only when the flag actually changes.
void DropdownActionButton::setHovered(bool hovered) {
    if (_hovered != hovered) {
        _hovered = hovered;
        update();
    }
}

void DropdownActionButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void DropdownActionButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void DropdownActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    // The background is drawn only when the button is both hovered and enabled; while pressed it
    // is stronger (0.24 instead of 0.14 opacity).
    if (_hovered && enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(_tint, isDown() ? 0.24 : 0.14));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    const QColor color = enabled ? _tint : _disabledColor;
    const double mid = height() / 2.0;
    // Glyph and text are both centred on the button's middle. The text baseline sits at mid -
    // height/2 + ascent, which centres the font's line box.
    drawSymbol(p, QRectF(padX, mid - glyphSize / 2, glyphSize, glyphSize), _icon, color);
    if (!text().isEmpty()) {
        const QFontMetricsF fm(buttonFont());
        drawTextAt(p, padX + glyphSize + iconGap, mid - fm.height() / 2 + fm.ascent(), text(),
                   buttonFont(), color);
    }
}

DropdownSnoozeMenu::DropdownSnoozeMenu(const QColor& tint, std::function<void(qint64)> onSnooze,
                                       QWidget* parent)
    : DropdownActionButton(QStringLiteral("moon.zzz.fill"), QString(), tint, tint, parent)
    , _menu(new QMenu(this)) {
    setToolTip(QStringLiteral("Snooze all alerts for a set time"));
    // The button shows only an icon: screen readers read the tooltip as its name.
    setAccessibleName(toolTip());
    // Adds one menu item for each snoozeChoices entry. Each item's lambda holds its own copy of
    // onSnooze and its minutes value.
    for (const SnoozeChoice& choice : snoozeChoices) {
        QAction* action = _menu->addAction(QString::fromUtf16(choice.title));
        connect(action, &QAction::triggered, this, [onSnooze, minutes = choice.minutes] {
            if (onSnooze) {
                onSnooze(minutes);
            }
        });
    }
    // popup, not exec: the menu must not run a nested event loop inside the click.
    connect(this, &QAbstractButton::clicked, this,
            [this] { _menu->popup(mapToGlobal(QPoint(0, height()))); });
}

// Refresh is tinted with footer.accent. Settings uses primary, the snooze button uses secondary,
// and Quit uses primary at 70% opacity.
DropdownFooterView::DropdownFooterView(const DropdownFooter& footer, const DropdownActions& actions,
                                       const PanelColors& colors, double width, QWidget* parent)
    : QWidget(parent)
    , _colors(colors) {
    _refresh =
        new DropdownActionButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                                 footer.accent, colors.secondary, this);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    _refresh->setEnabled(!footer.refreshDisabled);
    connectAction(_refresh, actions.onRefresh);

    _settings = new DropdownActionButton(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                                         colors.primary, colors.secondary, this);
    _settings->setObjectName(QStringLiteral("settingsButton"));
    connectAction(_settings, actions.onSettings);

    if (footer.showSnooze) {
        _snooze = new DropdownSnoozeMenu(colors.secondary, actions.onSnooze, this);
        _snooze->setObjectName(QStringLiteral("snoozeMenu"));
    }

    _quit = new DropdownActionButton(QStringLiteral("power"), QStringLiteral("Quit"),
                                     withOpacity(colors.primary, 0.70), colors.secondary, this);
    _quit->setObjectName(QStringLiteral("quitButton"));
    connectAction(_quit, actions.onQuit);

    // Buttons start 7 px down: 1 px for the divider painted at y 0, plus topPadding.
    const int top = static_cast<int>(1 + topPadding);
    int x = 0;
    // _snooze is null when showSnooze is false. The null check skips it, so x only advances past
    // buttons that exist. For example, if Refresh is 70 px wide, Settings starts at x 72.
    for (QWidget* button : {static_cast<QWidget*>(_refresh), static_cast<QWidget*>(_settings),
                            static_cast<QWidget*>(_snooze)}) {
        if (button != nullptr) {
            button->move(x, top);
            x += button->width() + buttonSpacing;
        }
    }
    // Quit is right-aligned to the given width, independently of the left-hand group.
    _quit->move(static_cast<int>(width) - _quit->width(), top);
    // Height comes from Refresh alone, because every button's sizeHint height depends only on the
    // shared font and padding.
    setFixedSize(static_cast<int>(width), top + _refresh->height());
}

// Only the divider is painted here; the buttons are child widgets and paint themselves.
void DropdownFooterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDivider(p, 0, 0, width(), _colors);
}

} // namespace dorvelle
