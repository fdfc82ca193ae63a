#pragma once

// The panel's header, snooze banner and the cards other than the reading card: time in range,
// signed out, loading and error.

#include "DropdownContent.h"
#include "DropdownStyle.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace dorvelle {

// Header: the product tile, name and tag line.
class DropdownHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr double tileSize = 28;
    DropdownHeaderView(const PanelColors& colors, double width, QWidget* parent = nullptr);
    // The tile's shadow, in this view's coordinates; the panel draws it underneath.
    SoftShadow tileShadow() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
};

// A borderless text button ("Resume").
class DropdownTextButton : public QAbstractButton {
    Q_OBJECT
public:
    DropdownTextButton(const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _font;
    QColor _color;
};

// A button on a filled rounded rectangle ("Open Settings…").
class DropdownFilledButton : public QAbstractButton {
    Q_OBJECT
public:
    DropdownFilledButton(const QString& text, const QColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
};

// "Alerts snoozed until 3:45 PM" with a Resume button.
class DropdownSnoozeBannerView : public QWidget {
    Q_OBJECT
public:
    DropdownSnoozeBannerView(Instant until, const QTimeZone& timeZone, const PanelColors& colors,
                             std::function<void()> onEndSnooze, double width,
                             QWidget* parent = nullptr);
    QAbstractButton* resumeButton() const { return _resume; }
    const QString& text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
    QString _text;
    DropdownTextButton* _resume = nullptr;
};

// Where the parts of the time-in-range card go.
struct TimeInRangeCardLayout {
    double height = 0;
    QString coveredText;
    QRectF coveredCapsule;
    QString inRangeText; // "72%"
    QString lowLegend;   // "8% Low"
    QString highLegend;  // "20% High"
    QRectF bar;
    std::array<double, 3> barWidths{};
    double dividerY = 0;
    QString averageText;
    QString gmiText;
    // Baselines of the rows, top to bottom: caption, percentage, AVG/GMI caption, values.
    double captionBaseline = 0;
    double percentBaseline = 0;
    double legendTop = 0;
    double statsCaptionBaseline = 0;
    double statsValueBaseline = 0;
};

TimeInRangeCardLayout layoutTimeInRangeCard(const TimeInRangeStats& stats, GlucoseUnit unit,
                                            double width);

class DropdownTimeInRangeCardView : public QWidget {
    Q_OBJECT
public:
    DropdownTimeInRangeCardView(const TimeInRangeStats& stats, GlucoseUnit unit,
                                const PanelColors& colors, double width, QWidget* parent = nullptr);
    const TimeInRangeCardLayout& cardLayout() const { return _layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimeInRangeCardLayout _layout;
    PanelColors _colors;
};

class DropdownSignedOutCardView : public QWidget {
    Q_OBJECT
public:
    DropdownSignedOutCardView(const PanelColors& colors, std::function<void()> onSettings,
                              double width, QWidget* parent = nullptr);
    QAbstractButton* settingsButton() const { return _button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
    double _textHeight = 0;
    DropdownFilledButton* _button = nullptr;
};

class DropdownLoadingCardView : public QWidget {
    Q_OBJECT
public:
    DropdownLoadingCardView(const PanelColors& colors, double width, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
};

class DropdownErrorCardView : public QWidget {
    Q_OBJECT
public:
    DropdownErrorCardView(const QString& message, const PanelColors& colors, double width,
                          QWidget* parent = nullptr);
    const QString& message() const { return _message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _message;
    PanelColors _colors;
};

} // namespace dorvelle
