#include "PaneContext.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace dorvelle {

DesktopActions DesktopActions::system() {
    return {
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox box(parent);
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(QStringLiteral("Dorvelle"));
            box.setText(title);
            box.setInformativeText(text);
            box.exec();
        },
    };
}

} // namespace dorvelle
