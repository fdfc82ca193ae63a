/*
 * Puts the sidebar and the detail view side by side and connects paneSelected to showPane, so
 * choosing a row installs that pane. Construction loads the shared icon style, selects the initial
 * pane and restores the saved frame. Later moves and resizes of the shown window restart an 800 ms
 * single-shot timer that writes the frame, and closing writes it at once. Each activation of the
 * window runs the detail's live tick.
 */
#include "SettingsWindow.h"

#include "GlucoseController.h"
#include "SettingsSidebar.h"
#include "SidebarIconStyle.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

namespace dorvelle {

SettingsWindow::SettingsWindow(GlucoseController& controller, SettingsServices services,
                               PreferencesTab initial, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , _controller(controller)
    , _sidebar(new SettingsSidebar)
    , _detail(new SettingsDetail(controller, std::move(services))) {
    setWindowTitle(QStringLiteral("Dorvelle Settings"));
    setObjectName(QStringLiteral("settingsWindow"));
    setAutoFillBackground(true);
    // The tiles already exist at this point; if the stored preference differs from the current
    // flag, they redraw through the style's changed() signal.
    SidebarIconStyle::instance().load(controller.defaults());

    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    // 214 + 600 = the minimum width: the divider is drawn inside the sidebar.
    split->addWidget(_sidebar);
    split->addWidget(_detail, 1);

    connect(_sidebar, &SettingsSidebar::paneSelected, _detail, &SettingsDetail::showPane);
    setMinimumSize(minimumContentSize);
    resize(contentSize);
    // Going through the sidebar keeps its highlight and the shown pane in agreement.
    selectPane(initial);
    restoreFrame();

    _saveFrameLater.setSingleShot(true);
    _saveFrameLater.setInterval(std::chrono::milliseconds(800));
    connect(&_saveFrameLater, &QTimer::timeout, this, &SettingsWindow::saveFrame);
}

void SettingsWindow::selectPane(PreferencesTab tab) {
    _sidebar->selectPane(tab);
}

void SettingsWindow::restoreFrame() {
    // Falls back to the primary screen. With no screen at all, the visible area is an empty
    // rectangle.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const auto text = _controller.defaults().string(frameKey);
    // A missing or unreadable stored text gives nullopt, and the default frame is used instead.
    const auto saved = text ? windowFrameFromText(*text) : std::nullopt;
    if (saved) {
        setGeometry(fittedWindowFrame(*saved, visible, minimumContentSize));
        return;
    }
    // The default is 840×560 centred on the visible area when there is one, then fitted the same
    // way as a saved frame.
    QRect frame(QPoint(), contentSize);
    if (!visible.isEmpty()) {
        frame.moveCenter(visible.center());
    }
    setGeometry(fittedWindowFrame(frame, visible, minimumContentSize));
}

void SettingsWindow::saveFrame() {
    const QString text = windowFrameText(geometry());
    // Comparing first avoids writing to the store when the frame is unchanged.
    if (_controller.defaults().string(frameKey) != text) {
        _controller.defaults().set(frameKey, PreferenceValue{text});
    }
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Stopped so that a pending timer does not save a second time after this immediate save.
    _saveFrameLater.stop();
    saveFrame();
    // Hidden, not destroyed: the presenter shows the same window next time.
    event->accept();
}

void SettingsWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        _detail->liveTick();
    }
    QWidget::changeEvent(event);
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Geometry changes made during construction happen before the window is shown, so they
    // schedule no save.
    if (isVisible()) {
        _saveFrameLater.start();
    }
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) {
        _saveFrameLater.start();
    }
}

} // namespace dorvelle
