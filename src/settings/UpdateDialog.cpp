/*
 * Turns each result of an update check into a message box. One connection to checkFinished lives
 * as long as the updater. Every emission builds a fresh box over whatever window parentFor gives
 * at that moment. The box offers the download page when the message has a button title, and
 * deletes itself once closed.
 */
#include "UpdateDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace dorvelle {

void showUpdateCheckResults(AppUpdater& updater, DesktopActions desktop,
                            std::function<QWidget*()> parentFor) {
    QObject::connect(
        &updater, &AppUpdater::checkFinished, &updater,
        [&updater, desktop, parentFor](const UpdateCheckResult& result, bool) {
            const UpdateCheckMessage message = updateCheckMessage(result, updater.currentVersion());
            // parentFor is asked at each result, so the box lands over the window current then;
            // without it the box is top-level.
            auto* box = new QMessageBox(parentFor ? parentFor() : nullptr);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowTitle(QStringLiteral("Dorvelle"));
            box->setIcon(result.kind == UpdateCheckResult::Kind::failed ? QMessageBox::Warning
                                                                        : QMessageBox::Information);
            box->setText(message.title);
            box->setInformativeText(message.text);
            // A button title means there is something to download: its button opens the release's
            // page, and "Later" only dismisses.
            if (!message.buttonTitle.isEmpty()) {
                QPushButton* open = box->addButton(message.buttonTitle, QMessageBox::AcceptRole);
                const QUrl page = result.release.downloadPage;
                QObject::connect(open, &QPushButton::clicked, box,
                                 [desktop, page] { desktop.openUrl(page); });
                box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
            } else {
                box->addButton(QMessageBox::Ok);
            }
            // open() shows the box window-modal and returns at once, so the signal handler does
            // not block.
            box->open();
        });
}

} // namespace dorvelle
