#pragma once

#include "PaneContext.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace dorvelle {

// The maker's other apps, as the More pane lists them.
struct OmbrixApp {
    QString name;
    QString tagline;
    QString urlString;
    // Listed in builds for stores that forbid pointing at other downloads.
    bool appStoreSafe = true;
    bool operator==(const OmbrixApp&) const = default;
};

namespace OmbrixApps {
QList<OmbrixApp> all();
inline const QUrl catalogue{QStringLiteral("https://ombrix.app/apps")};
} // namespace OmbrixApps

QWidget* makeMorePane(const PaneContext& context);

} // namespace dorvelle
