/*
 * Reads an RSS update feed into its list of releases, and orders dotted version strings.
 * parseAppcast walks the XML once. It opens an AppcastItem at each <item> and fills its version,
 * short version and download page from sparkle: elements, a plain <link> or the enclosure's
 * attributes. At </item> it keeps the item only if a version is left. The helpers in the anonymous
 * namespace match sparkle: names either by namespace URI or by the literal prefix. compareVersions
 * does not depend on the parser.
 */
#include "Appcast.h"

#include <QXmlStreamReader>

namespace dorvelle {

namespace {

const QString sparkleNamespace =
    QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// True for an element with this local name that is either in the sparkle namespace or written with
// the "sparkle:" prefix, so a feed may mark it either way.
bool isSparkle(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.name() == name && (xml.namespaceUri() == sparkleNamespace ||
                                  xml.qualifiedName() == QStringLiteral("sparkle:") + name);
}

// Returns the trimmed value of the first attribute with this name that is marked as sparkle, or an
// empty string when there is none; callers treat empty as "not given".
QString sparkleAttribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    for (const auto& attribute : attributes) {
        if (attribute.name() == name && (attribute.namespaceUri() == sparkleNamespace ||
                                         attribute.qualifiedName().startsWith(u"sparkle:"))) {
            return attribute.value().toString().trimmed();
        }
    }
    return {};
}

} // namespace

std::variant<QList<AppcastItem>, AppcastError> parseAppcast(const QByteArray& document) {
    QXmlStreamReader xml(document);
    QList<AppcastItem> items;
    bool sawRss = false;
    // The item currently being filled; it is empty outside an <item>, so version and link elements
    // there are ignored.
    std::optional<AppcastItem> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rss")) {
                sawRss = true;
            } else if (xml.name() == QLatin1String("item")) {
                item = AppcastItem{};
            } else if (item && isSparkle(xml, QLatin1String("version"))) {
                // readElementText consumes up to the matching end element, so the loop next sees
                // the following sibling.
                item->version = xml.readElementText().trimmed();
            } else if (item && isSparkle(xml, QLatin1String("shortVersionString"))) {
                item->shortVersion = xml.readElementText().trimmed();
            } else if (item && xml.name() == QLatin1String("link") &&
                       xml.namespaceUri().isEmpty()) {
                // Only a <link> with no namespace reaches here, so a namespaced link element
                // inside the item does not replace the download page.
                item->downloadPage = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            } else if (item && xml.name() == QLatin1String("enclosure")) {
                // Older feeds carry the versions on the enclosure.
                const auto attributes = xml.attributes();
                // Enclosure attributes fill only fields that are still empty, so a version element
                // already read inside the item wins.
                if (item->version.isEmpty()) {
                    item->version = sparkleAttribute(attributes, QLatin1String("version"));
                }
                if (item->shortVersion.isEmpty()) {
                    item->shortVersion =
                        sparkleAttribute(attributes, QLatin1String("shortVersionString"));
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && item) {
            // At </item> a missing version falls back to the short version: an item with only
            // shortVersionString "2.1" is kept with version "2.1", and one with neither is
            // dropped.
            if (item->version.isEmpty()) {
                item->version = item->shortVersion;
            }
            if (!item->version.isEmpty()) {
                items.append(*item);
            }
            item.reset();
        }
    }
    // The checks run in this order: malformed XML (with the reader's line and message), then no
    // <rss> element, then no item that kept a version.
    if (xml.hasError()) {
        return AppcastError{QStringLiteral("the update feed is not valid XML (line %1: %2)")
                                .arg(xml.lineNumber())
                                .arg(xml.errorString())};
    }
    if (!sawRss) {
        return AppcastError{QStringLiteral("the update feed is not an RSS feed")};
    }
    if (items.isEmpty()) {
        return AppcastError{QStringLiteral("the update feed lists no version")};
    }
    return items;
}

// Each part is compared in turn: "1.10" against "1.9" compares 10 with 9 and returns 1, and "2"
// against "2.0" pads the missing part with "0" and returns 0.
int compareVersions(QStringView a, QStringView b) {
    const auto left = a.split(QLatin1Char('.'));
    const auto right = b.split(QLatin1Char('.'));
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView l = i < left.size() ? left[i].trimmed() : QStringView(u"0");
        const QStringView r = i < right.size() ? right[i].trimmed() : QStringView(u"0");
        bool lNumber = false;
        bool rNumber = false;
        const qulonglong ln = l.toULongLong(&lNumber);
        const qulonglong rn = r.toULongLong(&rNumber);
        if (lNumber && rNumber) {
            if (ln != rn) {
                return ln < rn ? -1 : 1;
            }
        } else if (lNumber != rNumber) {
            return lNumber ? -1 : 1;
        } else if (const int text = l.compare(r); text != 0) {
            return text < 0 ? -1 : 1;
        }
    }
    return 0;
}

} // namespace dorvelle
