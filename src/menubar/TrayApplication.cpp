#include "TrayApplication.h"

#include "DropdownContentView.h"
#include "GlucoseController.h"

#include <QCursor>

namespace dorvelle {

TrayApplication::TrayApplication(GlucoseController& controller, Options options, QObject* parent)
    : QObject(parent)
    , _controller(&controller)
    , _options(std::move(options))
    , _readout(new MenuBarReadout(controller, _options.clock, this))
    , _presence(new TrayPresence(_options.bus, _options.systemTrayAvailable, this))
    , _dropdown(std::make_unique<DropdownWindow>(_options.monotonic)) {
    connect(_readout, &MenuBarReadout::changed, this, &TrayApplication::updateAppearance);
    connect(_presence, &TrayPresence::activated, this, &TrayApplication::toggleDropdownAt);
    // A closed dropdown holds no panel, so nothing of it can wake the process between polls;
    // the next opening builds it from the controller anyway. Its native window goes too, once
    // the hiding is over: the app mostly sits closed in the tray, and the window's backing store
    // alone is larger than the rest of its drawing.
    connect(_dropdown.get(), &DropdownWindow::closed, this, [this] {
        _dropdown->setContent(nullptr);
        QMetaObject::invokeMethod(
            _dropdown.get(), [this] { _dropdown->releaseNativeWindow(); }, Qt::QueuedConnection);
    });
    connect(_presence, &TrayPresence::settingsRequested, this, &TrayApplication::showSettings);
    connect(_presence, &TrayPresence::helpRequested, this, &TrayApplication::helpRequested);
    connect(_presence, &TrayPresence::quitRequested, this, &TrayApplication::quitRequested);
    updateAppearance();
}

TrayApplication::~TrayApplication() = default;

void TrayApplication::start() {
    _presence->start();
}

TrayPresence::Appearance TrayApplication::appearanceOf(const MenuBarReadout& readout) {
    TrayPresence::Appearance appearance;
    // With a symbol (signed out, a failure without a reading) there is no text to show.
    appearance.label = readout.symbolName() ? QString() : readout.title();
    appearance.toolTip = readout.toolTip();
    for (const int side : iconSides) {
        appearance.icons.append(readout.trayGlyph(side));
    }
    return appearance;
}

void TrayApplication::updateAppearance() {
    _presence->setAppearance(appearanceOf(*_readout));
}

void TrayApplication::showSettings() {
    _dropdown->dismiss();
    Q_EMIT settingsRequested();
}

QWidget* TrayApplication::makePanel(GlucoseController& controller) {
    if (_options.makeDropdownContent) {
        return _options.makeDropdownContent(controller, *_dropdown);
    }
    auto* panel = new DropdownContentView;
    DropdownHostActions host;
    host.onSettings = [this] { showSettings(); };
    host.onQuit = [this] { Q_EMIT quitRequested(); };
    panel->followController(controller, std::move(host), _options.timeZone());
    return panel;
}

void TrayApplication::toggleDropdown() {
    toggleDropdownAt(_lastAnchor.value_or(QRect(QCursor::pos(), QSize(0, 0))));
}

QRect TrayApplication::anchorFor(const QRect& clicked) const {
    if (_drawnAnchor) {
        if (const auto drawn = _drawnAnchor()) {
            return *drawn;
        }
    }
    return clicked;
}

void TrayApplication::recentreDropdown() {
    if (_dropdown->isVisible() && _lastAnchor) {
        _dropdown->move(_dropdown->placementFor(anchorFor(*_lastAnchor)));
    }
}

void TrayApplication::toggleDropdownAt(const QRect& clicked) {
    _lastAnchor = clicked;
    const QRect anchor = anchorFor(clicked);
    // Built at each opening: a tray that is not clicked holds no panel.
    if (!_dropdown->content() && _controller) {
        _dropdown->setContent(makePanel(*_controller));
    }
    _dropdown->toggleAt(anchor);
}

} // namespace dorvelle
