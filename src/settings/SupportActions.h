#pragma once

#include "PaneContext.h"
#include "SupportContact.h"

#include <QPushButton>

#include <chrono>
#include <functional>

namespace dorvelle {

// Opens a support e-mail in the desktop's mail program. When nothing takes it, the support
// address goes on the clipboard and a message over parent says so.
void sendSupportEmail(const SupportContact::EmailContent& content, const DesktopActions& desktop,
                      QWidget* parent);

// "Copy Report": puts the report on the clipboard and reads "Copied" for 2 seconds; a second
// click within them starts the 2 seconds again.
class CopyReportButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds copiedFor{2000};
    // Runs then() after a delay; tests pass one they drive by hand.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, QObject* context,
                                         std::function<void()> then)>;

    explicit CopyReportButton(std::function<QString()> report, Scheduler scheduler = {},
                              QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("Copy Report"); }
    static QString copiedTitle() { return QStringLiteral("Copied"); }

private:
    void copy();

    std::function<QString()> _report;
    Scheduler _scheduler;
    // Each click's revert only applies while no later click happened.
    quint64 _clicks = 0;
};

} // namespace dorvelle
