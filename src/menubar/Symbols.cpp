#include "Symbols.h"

#include "Typography.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <mutex>

namespace dorvelle {

namespace {

// Symbol name → Material Icons codepoint (the name in the font's own list in the comment).
// Kept sorted by name for lookup.
constexpr std::array symbolTable = std::to_array<SymbolGlyph>({
    {u"antenna.radiowaves.left.and.right.slash", 0xe51f}, // sensors_off
    {u"arrow.clockwise", 0xe5d5},                         // refresh
    {u"arrow.down", 0xf1e3},                              // south
    {u"arrow.down.circle.fill", 0xf181},                  // arrow_circle_down
    {u"arrow.down.right", 0xf1e4},                        // south_east
    {u"arrow.right", 0xf1df},                             // east
    {u"arrow.triangle.2.circlepath", 0xe627},             // sync
    {u"arrow.up", 0xf1e0},                                // north
    {u"arrow.up.arrow.down", 0xe8d5},                     // swap_vert
    {u"arrow.up.forward.app", 0xe89e},                    // open_in_new
    {u"arrow.up.right", 0xf1e1},                          // north_east
    {u"bell", 0xe7f5},                                    // notifications_none
    {u"bell.and.waves.left.and.right.fill", 0xe7f7},      // notifications_active
    {u"bell.badge.fill", 0xe004},                         // notification_important
    {u"bell.fill", 0xe7f4},                               // notifications
    {u"bell.slash.fill", 0xe7f6},                         // notifications_off
    {u"chart.line.downtrend.xyaxis", 0xe8e3},             // trending_down
    {u"chart.pie.fill", 0xe6c4},                          // pie_chart
    {u"chart.xyaxis.line", 0xe6e1},                       // show_chart
    {u"checkmark", 0xe5ca},                               // check
    {u"checkmark.circle.fill", 0xe86c},                   // check_circle
    {u"checkmark.seal.fill", 0xef76},                     // verified
    {u"chevron.down", 0xe5cf},                            // expand_more
    {u"chevron.left", 0xe5cb},                            // chevron_left
    {u"chevron.right", 0xe5cc},                           // chevron_right
    {u"chevron.up", 0xe5ce},                              // expand_less
    {u"clock.arrow.circlepath", 0xe889},                  // history
    {u"clock.badge.exclamationmark", 0xe51d},             // running_with_errors
    {u"clock.fill", 0xefd6},                              // access_time_filled
    {u"doc.on.doc", 0xe14d},                              // content_copy
    {u"doc.on.doc.fill", 0xe14d},                         // content_copy
    {u"drop", 0xe91c},                                    // opacity
    {u"drop.fill", 0xe798},                               // water_drop
    {u"ellipsis", 0xe5d3},                                // more_horiz
    {u"envelope", 0xe158},                                // mail
    {u"envelope.fill", 0xe0be},                           // email
    {u"exclamationmark.circle.fill", 0xe000},             // error
    {u"exclamationmark.triangle", 0xf083},                // warning_amber
    {u"exclamationmark.triangle.fill", 0xe002},           // warning
    {u"gearshape", 0xe8b8},                               // settings
    {u"gearshape.fill", 0xe8b8},                          // settings
    {u"globe", 0xe894},                                   // language
    {u"hand.raised.fill", 0xe925},                        // pan_tool
    {u"heart.fill", 0xe87d},                              // favorite
    {u"info.circle.fill", 0xe88e},                        // info
    {u"key.fill", 0xe73c},                                // key
    {u"keyboard", 0xe312},                                // keyboard
    {u"ladybug.fill", 0xe868},                            // bug_report
    {u"link", 0xe157},                                    // link
    {u"lock.fill", 0xe897},                               // lock
    {u"lock.shield.fill", 0xe32a},                        // security
    {u"minus", 0xe15b},                                   // remove
    {u"moon.fill", 0xe51c},                               // dark_mode
    {u"moon.stars.fill", 0xea46},                         // nights_stay
    {u"moon.zzz.fill", 0xef44},                           // bedtime
    {u"paintbrush.fill", 0xe3ae},                         // brush
    {u"paintbrush.pointed.fill", 0xe746},                 // draw
    {u"paintpalette.fill", 0xe40a},                       // palette
    {u"person.crop.circle", 0xe853},                      // account_circle
    {u"person.crop.circle.badge.plus", 0xe7fe},           // person_add
    {u"person.fill", 0xe7fd},                             // person
    {u"plusminus", 0xe3ca},                               // exposure
    {u"power", 0xe8ac},                                   // power_settings_new
    {u"questionmark", 0xeb8b},                            // question_mark
    {u"questionmark.circle", 0xe8fd},                     // help_outline
    {u"questionmark.circle.fill", 0xe887},                // help
    {u"repeat", 0xe040},                                  // repeat
    {u"sparkles", 0xe65f},                                // auto_awesome
    {u"speaker.wave.2.fill", 0xe050},                     // volume_up
    {u"speedometer", 0xe9e4},                             // speed
    {u"square.and.arrow.up", 0xe6b8},                     // ios_share
    {u"square.grid.2x2.fill", 0xe9b0},                    // grid_view
    {u"star.fill", 0xe838},                               // star
    {u"sunrise.fill", 0xe1c6},                            // wb_twilight
    {u"textformat.size", 0xe245},                         // format_size
    {u"trash", 0xe872},                                   // delete
    {u"xmark", 0xe5cd},                                   // close
    {u"xmark.circle.fill", 0xe5c9},                       // cancel
});

// QStringView's own comparison is not constexpr; names are ASCII, so code units order them.
constexpr bool nameLess(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.utf16()[i] != b.utf16()[i]) {
            return a.utf16()[i] < b.utf16()[i];
        }
    }
    return a.size() < b.size();
}

constexpr bool sortedByName() {
    for (std::size_t i = 1; i < symbolTable.size(); ++i) {
        if (!nameLess(symbolTable[i - 1].name, symbolTable[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(sortedByName(), "symbolTable must stay sorted by name");

constexpr auto fontFamily = u"Material Icons";
constexpr auto fontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The icon font's em square is 24 units with the icon drawn in the middle 20: scaled so the
// icon matches the height of capitals and ascenders of text at the requested size.
constexpr qreal emPerPoint = 1.2;

} // namespace

std::span<const SymbolGlyph> allSymbols() {
    return symbolTable;
}

std::optional<QChar> symbolGlyph(QStringView name) {
    const auto it = std::lower_bound(
        symbolTable.begin(), symbolTable.end(), name,
        [](const SymbolGlyph& entry, QStringView key) { return nameLess(entry.name, key); });
    if (it == symbolTable.end() || it->name != name) {
        return std::nullopt;
    }
    return QChar(it->codepoint);
}

QString symbolFontFamily() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        if (!QFontDatabase::hasFamily(QString::fromUtf16(fontFamily)) &&
            QFile::exists(QString::fromLatin1(fontFile))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(fontFile));
        }
    });
    return QString::fromUtf16(fontFamily);
}

QFont symbolFont(qreal pointSize, QFont::Weight weight) {
    QFont font(symbolFontFamily());
    setLayoutPointSize(font, pointSize * emPerPoint);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool drawSymbol(QPainter& painter, const QRectF& box, QStringView name, const QColor& color) {
    const std::optional<QChar> glyph = symbolGlyph(name);
    if (!glyph || box.isEmpty()) {
        return false;
    }
    // The em square (what the icons are designed in) fills the box; the ink is centred, since
    // the font's line box sits lower than its em square.
    QFont font(symbolFontFamily());
    font.setStyleStrategy(QFont::NoFontMerging);
    setLayoutPointSize(font, std::min(box.width(), box.height()));
    const QString text(*glyph);
    const QRectF ink = QFontMetricsF(font, painter.device()).tightBoundingRect(text);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawText(box.center() - ink.center(), text);
    painter.restore();
    return true;
}

QImage renderSymbol(QStringView name, qreal pointSize, const QColor& color, qreal dpr) {
    if (!symbolGlyph(name) || !(pointSize > 0) || !(dpr > 0) || !(pointSize * dpr <= 4096)) {
        return {};
    }
    const int pixels = std::max(1, qRound(pointSize * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, QRectF(0, 0, pixels / dpr, pixels / dpr), name, color);
    return image;
}

} // namespace dorvelle
