/*
 * Implements the support e-mail path with its clipboard fallback, and the Copy Report button,
 * whose "Copied" text reverts through a scheduler that tests can replace.
 */
#include "SupportActions.h"

#include "Typography.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace dorvelle {

void sendSupportEmail(const SupportContact::EmailContent& content, const DesktopActions& desktop,
                      QWidget* parent) {
    const QString address = SupportContact::supportAddress;
    // The mail program counts as taking the e-mail only when a URL could be built and the opener
    // exists and reports success. In every other case the address is copied and a message is shown
    // if one can be.
    if (const auto url = SupportContact::mailtoUrl(address, content)) {
        if (desktop.openUrl && desktop.openUrl(*url)) {
            return;
        }
    }
    QGuiApplication::clipboard()->setText(address);
    if (desktop.showMessage) {
        desktop.showMessage(parent, SupportContact::mailFallbackTitle(),
                            SupportContact::mailFallbackText(address));
    }
}

CopyReportButton::CopyReportButton(std::function<QString()> report, Scheduler scheduler,
                                   QWidget* parent)
    : QPushButton(title(), parent)
    , _report(std::move(report))
    , _scheduler(std::move(scheduler)) {
    // The default scheduler uses a single-shot timer tied to the button, so a revert is dropped if
    // the button is destroyed first.
    if (!_scheduler) {
        _scheduler = [](std::chrono::milliseconds delay, QObject* context,
                        std::function<void()> then) {
            QTimer::singleShot(delay, context, std::move(then));
        };
    }
    setFont(uiFont(13));
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Wide enough for either title, so the row does not jump.
    setMinimumWidth(sizeHint().width());
    connect(this, &QPushButton::clicked, this, &CopyReportButton::copy);
}

void CopyReportButton::copy() {
    QGuiApplication::clipboard()->setText(_report());
    setText(copiedTitle());
    // Each click bumps the counter and captures the new number, and only the newest callback still
    // matches. For clicks at 0 s and 1.5 s, the revert at 2 s sees 2 against 1 and does nothing,
    // and the one at 3.5 s restores the title.
    const quint64 click = ++_clicks;
    _scheduler(copiedFor, this, [this, click] {
        if (click == _clicks) {
            setText(title());
        }
    });
}

} // namespace dorvelle
