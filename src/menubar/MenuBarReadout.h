#pragma once

#include "Clock.h"
#include "Readout.h"
#include "ThemeColors.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

namespace dorvelle {

class GlucoseController;

// The tray readout of one controller, kept current: recomputed (at the clock's time) whenever a
// property it reads changes and after every refresh, so age-dependent parts (the stale mark,
// the delta, the tooltip's age) follow time too. `changed` fires only when the state or the
// colours really changed.
class MenuBarReadout : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)
    Q_PROPERTY(QString glyphKey READ glyphKey NOTIFY changed)

public:
    MenuBarReadout(GlucoseController& controller, std::shared_ptr<const Clock> clock,
                   QObject* parent = nullptr);

    const ReadoutState& state() const { return _state; }
    QString title() const { return _state.title; }
    QString toolTip() const { return _state.toolTip; }
    QString glyphKey() const { return _glyphKey; }
    std::optional<QString> symbolName() const { return _state.symbolName; }

    // Colours follow the application palette until set by hand.
    const ThemeColors& colors() const { return _colors; }
    void setColors(const ThemeColors& colors);

    QImage image(qreal dpr = 1.0) const;
    QImage trayGlyph(int side, qreal dpr = 1.0) const;
    // Square glyphs at 16, 22, 24, 32, 48 and 64 px.
    QIcon trayIcon() const;

public Q_SLOTS:
    void recompute();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<GlucoseController> _controller;
    std::shared_ptr<const Clock> _clock;
    ReadoutState _state;
    QString _glyphKey;
    ThemeColors _colors;
    bool _colorsSetByHand = false;
};

} // namespace dorvelle
