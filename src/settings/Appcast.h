#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <variant>

namespace dorvelle {

// One release in the update feed (an RSS <item> with the sparkle: version elements or
// attributes).
struct AppcastItem {
    // The machine version (sparkle:version), compared with ours.
    QString version;
    // The version as people read it (sparkle:shortVersionString); may be empty.
    QString shortVersion;
    // The release's web page (<link>), where the new version is downloaded from.
    QUrl downloadPage;

    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
    bool operator==(const AppcastItem&) const = default;
};

struct AppcastError {
    QString reason;
    bool operator==(const AppcastError&) const = default;
};

// The releases of a feed, in feed order; an error when the document is not a readable feed or
// lists no release with a version.
std::variant<QList<AppcastItem>, AppcastError> parseAppcast(const QByteArray& document);

// Dotted versions compared part by part, numbers numerically ("1.10" > "1.9", "2" == "2.0");
// a part that is not a number compares as text after every number. Negative, zero or positive.
int compareVersions(QStringView a, QStringView b);

} // namespace dorvelle
