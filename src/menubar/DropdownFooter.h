#pragma once

// The panel's footer: Refresh, Settings, the snooze menu and Quit.

#include "DropdownContent.h"
#include "DropdownStyle.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QMenu;

namespace dorvelle {

// Icon and label; a tinted rounded background while the pointer is over it and it is enabled.
class DropdownActionButton : public QAbstractButton {
    Q_OBJECT
public:
    DropdownActionButton(const QString& icon, const QString& label, const QColor& tint,
                         const QColor& disabledColor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool isHovered() const { return _hovered; }
    // The pointer sets it; pictures and tests may too.
    void setHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _icon;
    QColor _tint;
    QColor _disabledColor;
    bool _hovered = false;
};

// A borderless pull-down of snooze lengths, shown as a moon icon.
class DropdownSnoozeMenu : public DropdownActionButton {
    Q_OBJECT
public:
    DropdownSnoozeMenu(const QColor& tint, std::function<void(qint64)> onSnooze,
                       QWidget* parent = nullptr);
    QMenu* menu() const { return _menu; }

private:
    QMenu* _menu = nullptr;
};

struct DropdownFooter {
    QColor accent;
    bool refreshDisabled = false;
    bool showSnooze = false;
};

class DropdownFooterView : public QWidget {
    Q_OBJECT
public:
    DropdownFooterView(const DropdownFooter& footer, const DropdownActions& actions,
                       const PanelColors& colors, double width, QWidget* parent = nullptr);

    DropdownActionButton* refreshButton() const { return _refresh; }
    DropdownActionButton* settingsButton() const { return _settings; }
    // Absent when snoozing is not offered.
    DropdownSnoozeMenu* snoozeMenu() const { return _snooze; }
    DropdownActionButton* quitButton() const { return _quit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
    DropdownActionButton* _refresh = nullptr;
    DropdownActionButton* _settings = nullptr;
    DropdownSnoozeMenu* _snooze = nullptr;
    DropdownActionButton* _quit = nullptr;
};

} // namespace dorvelle
