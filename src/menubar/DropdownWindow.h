#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorvelle {

// The frameless window the dropdown panel lives in, opened under the tray item.
//
// It closes on a plain Escape (Escape with Shift, Ctrl, Alt or Meta is left to the panel), when
// it loses focus, through close() (the panel's Settings action) and when the tray item is
// clicked again. Clicking the item while the window is open usually takes the focus away first,
// which already closes it; the click that follows must then not open it again, so a toggle that
// comes within reopenGuardMs of a close by focus loss does nothing.
//
// On X11 the window goes exactly where recentre() says. A Wayland client cannot place its own
// top-level windows: there the compositor decides where it opens.
class DropdownWindow : public QWidget {
    Q_OBJECT
public:
    // Milliseconds on a monotonic clock.
    using MonotonicClock = std::function<qint64()>;
    static constexpr qint64 reopenGuardMs = 300;

    explicit DropdownWindow(MonotonicClock clock = {}, QWidget* parent = nullptr);
    ~DropdownWindow() override;

    // The panel shown; the window takes it over. Replaces any earlier one.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

    // Opens under anchor (global coordinates) or closes when open; see above.
    void toggleAt(const QRect& anchor);
    void openAt(const QRect& anchor);
    // Closes the window (Escape, the item clicked again, the panel's own actions).
    void dismiss();
    // Gives the closed window's native window and its backing store (a full-size image, shared
    // with the X server) back; the next opening makes them anew. Does nothing while open.
    void releaseNativeWindow();
    // Where openAt puts the window for anchor, on the screen that holds the anchor.
    QPoint placementFor(const QRect& anchor) const;

Q_SIGNALS:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MonotonicClock _clock;
    QPointer<QWidget> _content;
    std::optional<qint64> _closedByFocusLossAt;
};

} // namespace dorvelle
