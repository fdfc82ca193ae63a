/*
 * Checks the symbol-name table against the icon font. Every name that is listed as required,
 * returned by allSymbols() or found as a string literal in the source tree must map to a character
 * the font has, and must draw visible pixels. symbolNamesInSources finds source names with a
 * regular expression filtered by the stem list. Further tests check that the font resolves to its
 * own family, that unknown names draw nothing, and that drawSymbol centres a glyph within its box.
 */
#include "Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace dorvelle;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every symbol the interface is specified to draw: panes, rows, cards, the readout and the
// trend chips. Kept here so a name dropped from the table by mistake fails.
const QStringList requiredSymbols = {
    u"antenna.radiowaves.left.and.right.slash"_s,
    u"arrow.clockwise"_s,
    u"arrow.down"_s,
    u"arrow.down.right"_s,
    u"arrow.right"_s,
    u"arrow.triangle.2.circlepath"_s,
    u"arrow.up"_s,
    u"arrow.up.arrow.down"_s,
    u"arrow.up.right"_s,
    u"bell.and.waves.left.and.right.fill"_s,
    u"bell.badge.fill"_s,
    u"bell.slash.fill"_s,
    u"chart.line.downtrend.xyaxis"_s,
    u"chart.pie.fill"_s,
    u"chart.xyaxis.line"_s,
    u"checkmark.seal.fill"_s,
    u"clock.arrow.circlepath"_s,
    u"clock.badge.exclamationmark"_s,
    u"clock.fill"_s,
    u"drop"_s,
    u"drop.fill"_s,
    u"exclamationmark.triangle"_s,
    u"exclamationmark.triangle.fill"_s,
    u"gearshape"_s,
    u"gearshape.fill"_s,
    u"globe"_s,
    u"info.circle.fill"_s,
    u"lock.fill"_s,
    u"minus"_s,
    u"moon.fill"_s,
    u"moon.stars.fill"_s,
    u"moon.zzz.fill"_s,
    u"paintbrush.fill"_s,
    u"paintbrush.pointed.fill"_s,
    u"paintpalette.fill"_s,
    u"person.crop.circle"_s,
    u"person.crop.circle.badge.plus"_s,
    u"person.fill"_s,
    u"plusminus"_s,
    u"power"_s,
    u"questionmark"_s,
    u"repeat"_s,
    u"sparkles"_s,
    u"speaker.wave.2.fill"_s,
    u"speedometer"_s,
    u"square.grid.2x2.fill"_s,
    u"sunrise.fill"_s,
    u"textformat.size"_s,
};

// First words of symbol names. A dotted string literal in the sources that starts with one of
// these is taken for a symbol name; preference keys ("alerts.enabled", "menubar.fontSize")
// start with other words.
const QSet<QString> symbolStems = {
    u"antenna"_s,      u"arrow"_s,      u"bell"_s,
    u"bolt"_s,         u"bubble"_s,     u"calendar"_s,
    u"chart"_s,        u"checkmark"_s,  u"chevron"_s,
    u"circle"_s,       u"clock"_s,      u"cloud"_s,
    u"cross"_s,        u"doc"_s,        u"drop"_s,
    u"ellipsis"_s,     u"envelope"_s,   u"exclamationmark"_s,
    u"eye"_s,          u"gearshape"_s,  u"globe"_s,
    u"hand"_s,         u"heart"_s,      u"house"_s,
    u"info"_s,         u"key"_s,        u"keyboard"_s,
    u"ladybug"_s,      u"link"_s,       u"lock"_s,
    u"moon"_s,         u"paintbrush"_s, u"paintpalette"_s,
    u"person"_s,       u"plus"_s,       u"power"_s,
    u"questionmark"_s, u"shield"_s,     u"sparkles"_s,
    u"speaker"_s,      u"square"_s,     u"star"_s,
    u"sunrise"_s,      u"textformat"_s, u"trash"_s,
    u"wifi"_s,         u"xmark"_s,
};

// Symbol names written as string literals anywhere under src/.
QMap<QString, QString> symbolNamesInSources() {
    // Matches a quoted literal made only of lowercase dot-separated words, the first starting with
    // a letter. "arrow.up.right" matches, while "menubar.fontSize" does not because of its capital
    // letter.
    static const QRegularExpression literal(
        QStringLiteral(R"re("((?:[a-z][a-z0-9]*)(?:\.[a-z0-9]+)*)")re"));
    QMap<QString, QString> found; // name → first file using it
    QDirIterator it(QStringLiteral(DORVELLE_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Symbols.cpp is skipped, so a name counts as used only where it appears outside that
        // file.
        if (path.endsWith(u"/Symbols.cpp")) {
            continue;
        }
        QFile file(path);
        // Files that cannot be opened are skipped without failing.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : literal.globalMatch(text)) {
            const QString name = m.captured(1);
            const QString stem = name.section(u'.', 0, 0);
            // A dotted name counts only if its first word is a known stem. An undotted literal
            // counts only if it is itself a required name, such as "drop" or "power", since any
            // single lowercase word would match the pattern.
            const bool symbolLike =
                name.contains(u'.') ? symbolStems.contains(stem) : requiredSymbols.contains(name);
            // Only the first file the iterator yields for a name is recorded.
            if (symbolLike && !found.contains(name)) {
                // sizeof on the string literal counts its terminating NUL, so mid() also skips the
                // slash after the directory and leaves a path starting "src/".
                found.insert(name, path.mid(qsizetype(sizeof(DORVELLE_SOURCE_DIR))));
            }
        }
    }
    return found;
}

// True as soon as any pixel has alpha above 128.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QFontInfo reports the family actually resolved, so a missing font that was substituted fails
    // here.
    void theIconFontIsTheOneUsed() {
        const QFontInfo info(symbolFont(13));
        QCOMPARE(info.family(), symbolFontFamily());
    }

    // The rows are the union of required names, table names and names found in sources,
    // deduplicated by the set and sorted. Source names carry their first file in the row title, so
    // a failure points at where the name is used.
    void everyNameDrawsAGlyphOfTheFont_data() {
        QTest::addColumn<QString>("name");
        QSet<QString> names(requiredSymbols.begin(), requiredSymbols.end());
        for (const SymbolGlyph& s : allSymbols()) {
            names.insert(s.name.toString());
        }
        const QMap<QString, QString> used = symbolNamesInSources();
        for (auto it = used.begin(); it != used.end(); ++it) {
            names.insert(it.key());
        }
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        for (const QString& name : sorted) {
            const QString where = used.value(name);
            QTest::newRow(qPrintable(where.isEmpty() ? name : name + u" ("_s + where + u")"_s))
                << name;
        }
    }
    // Three stages can fail separately: the name has no character, the font lacks that character,
    // or the rendered glyph leaves no pixel above alpha 128.
    void everyNameDrawsAGlyphOfTheFont() {
        QFETCH(QString, name);
        const std::optional<QChar> glyph = symbolGlyph(name);
        QVERIFY2(glyph, "no glyph for this symbol name");
        const QRawFont raw = QRawFont::fromFont(symbolFont(13));
        QVERIFY(raw.isValid());
        QVERIFY2(raw.supportsCharacter(*glyph), "the icon font has no such glyph");
        QVERIFY2(hasInk(renderSymbol(name, 16, Qt::black, 2)), "the glyph draws nothing");
    }

    // Guards the scan itself: if it found neither of these, the data rows would hold no source
    // names.
    void theSourcesAreScanned() {
        // The scan must see the names the display texts and trends already use, or it checks
        // nothing.
        const QMap<QString, QString> used = symbolNamesInSources();
        QVERIFY(used.contains(u"exclamationmark.triangle"_s));
        QVERIFY(used.contains(u"arrow.up.right"_s));
    }

    // Unknown, empty and near-miss names such as "drop.fil" map to nothing. renderSymbol then
    // returns a null image, and drawSymbol returns false and leaves the image transparent.
    void unknownNamesDrawNothing() {
        QCOMPARE(symbolGlyph(u"no.such.symbol"), std::nullopt);
        QCOMPARE(symbolGlyph(u""), std::nullopt);
        QCOMPARE(symbolGlyph(u"drop.fil"), std::nullopt);
        QVERIFY(renderSymbol(u"no.such.symbol", 16, Qt::black).isNull());
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QVERIFY(!drawSymbol(painter, QRectF(0, 0, 16, 16), u"no.such.symbol", Qt::black));
        painter.end();
        QVERIFY(!hasInk(image));
    }

    // The box spans pixels 10 to 29 of a 40-pixel image, so a centred glyph has top + bottom and
    // left + right near 39, within 2. It must stay inside the box and be at least 12 of its 20
    // pixels tall.
    void aSymbolIsCentredAndInsideItsBox() {
        // The font's line box sits lower than its em square: a naive drawText puts the icon
        // off centre, or cuts it at the bottom.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QVERIFY(drawSymbol(painter, QRectF(10, 10, 20, 20), u"drop.fill", Qt::black));
        painter.end();
        // Starting values lie outside the image, so the first inked pixel sets all four bounds.
        int top = 40;
        int bottom = -1;
        int left = 40;
        int right = -1;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (qAlpha(image.pixel(x, y)) > 64) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(top >= 10 && bottom < 30 && left >= 10 && right < 30);
        QVERIFY(std::abs((top + bottom) - 39) <= 2);
        QVERIFY(std::abs((left + right) - 39) <= 2);
        QVERIFY2(bottom - top >= 12, "the icon should fill most of its box");
    }
};

// Runs each private slot as a test; the .moc include serves the Q_OBJECT class declared here.
QTEST_MAIN(SymbolsTest)
#include "SymbolsTest.moc"
