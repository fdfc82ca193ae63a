#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace dorvelle {

// Direction and speed of change reported with a reading. Raw values are stable: they are
// persisted in the latest-reading record.
enum class GlucoseTrend {
    none = 0,
    doubleUp,
    singleUp,
    fortyFiveUp,
    flat,
    fortyFiveDown,
    singleDown,
    doubleDown,
    notComputable,
    rateOutOfRange,
};

inline constexpr std::array<GlucoseTrend, 10> allGlucoseTrends = {
    GlucoseTrend::none,           GlucoseTrend::doubleUp,   GlucoseTrend::singleUp,
    GlucoseTrend::fortyFiveUp,    GlucoseTrend::flat,       GlucoseTrend::fortyFiveDown,
    GlucoseTrend::singleDown,     GlucoseTrend::doubleDown, GlucoseTrend::notComputable,
    GlucoseTrend::rateOutOfRange,
};

// 0…9 map to their case; anything else is absent (callers that need a case use none).
std::optional<GlucoseTrend> glucoseTrendFromRawValue(qint64 raw);

// Exact, case-sensitive match on the service's trend names; anything unknown is none.
GlucoseTrend glucoseTrendFromShareName(QStringView name);

int rawValue(GlucoseTrend trend);
QString shareName(GlucoseTrend trend);
QString arrow(GlucoseTrend trend);
// Icon name for the trend; absent only for none.
std::optional<QString> symbolName(GlucoseTrend trend);
QString phrase(GlucoseTrend trend);

} // namespace dorvelle
