/*
 * Maps each trend to its service name, arrow text, icon name and spoken phrase through one table
 * indexed by the enum's raw value, so the table's rows must stay in the enum's order.
 */
#include "GlucoseTrend.h"

namespace dorvelle {

namespace {

struct TrendInfo {
    const char16_t* shareName;
    const char16_t* arrow;
    const char16_t* symbol; // nullptr: no symbol
    const char16_t* phrase;
};

// Indexed by raw value.
constexpr std::array<TrendInfo, 10> trendTable = {{
    {u"None", u"", nullptr, u""},
    {u"DoubleUp", u"\u2191\u2191", u"arrow.up", u"rising quickly"},
    {u"SingleUp", u"\u2191", u"arrow.up", u"rising"},
    {u"FortyFiveUp", u"\u2197", u"arrow.up.right", u"rising slightly"},
    {u"Flat", u"\u2192", u"arrow.right", u"steady"},
    {u"FortyFiveDown", u"\u2198", u"arrow.down.right", u"falling slightly"},
    {u"SingleDown", u"\u2193", u"arrow.down", u"falling"},
    {u"DoubleDown", u"\u2193\u2193", u"arrow.down", u"falling quickly"},
    {u"NotComputable", u"?", u"questionmark", u"not computable"},
    {u"RateOutOfRange", u"\u2014", u"minus", u"rate out of range"},
}};

const TrendInfo& info(GlucoseTrend trend) {
    // Indexes without a range check, so it is valid only for the ten enum cases, raw values 0 to
    // 9.
    return trendTable[static_cast<std::size_t>(rawValue(trend))];
}

} // namespace

std::optional<GlucoseTrend> glucoseTrendFromRawValue(qint64 raw) {
    // For example, 10 and -1 are absent, while 9 maps to rateOutOfRange.
    if (raw < 0 || raw >= static_cast<qint64>(allGlucoseTrends.size())) {
        return std::nullopt;
    }
    return allGlucoseTrends[static_cast<std::size_t>(raw)];
}

GlucoseTrend glucoseTrendFromShareName(QStringView name) {
    // A linear search over the ten names, so "None" and any unmatched name both give none.
    for (const GlucoseTrend trend : allGlucoseTrends) {
        if (name == QStringView(info(trend).shareName)) {
            return trend;
        }
    }
    return GlucoseTrend::none;
}

int rawValue(GlucoseTrend trend) {
    return static_cast<int>(trend);
}

QString shareName(GlucoseTrend trend) {
    // Each string is copied from a static table entry that lives for the whole run.
    return QString::fromUtf16(info(trend).shareName);
}

QString arrow(GlucoseTrend trend) {
    return QString::fromUtf16(info(trend).arrow);
}

std::optional<QString> symbolName(GlucoseTrend trend) {
    const char16_t* symbol = info(trend).symbol;
    // Only the none row has a null symbol.
    if (symbol == nullptr) {
        return std::nullopt;
    }
    return QString::fromUtf16(symbol);
}

QString phrase(GlucoseTrend trend) {
    return QString::fromUtf16(info(trend).phrase);
}

} // namespace dorvelle
