#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace dorvelle {

// While the menu-bar manager draws our readout somewhere else, a window sits exactly on that
// rectangle: transparent, without shadow, taking neither clicks nor focus, above other windows.
// It shows nothing; it marks where the dropdown opens from. Without a rectangle there is no
// window at all.
class AnchorOverlay : public QObject {
    Q_OBJECT
public:
    explicit AnchorOverlay(QObject* parent = nullptr);
    ~AnchorOverlay() override;

    // The manager's rectangle in global coordinates, or none.
    void setRect(const std::optional<QRectF>& rect);

    // The overlay window while there is a rectangle.
    QWidget* window() const { return _window; }

private:
    QPointer<QWidget> _window;
};

} // namespace dorvelle
