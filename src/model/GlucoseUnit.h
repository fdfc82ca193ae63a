#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace dorvelle {

// Display unit. Values are always held in mg/dL; the unit only changes how they are printed.
enum class GlucoseUnit { mgdl, mmol };

inline constexpr double mgdlPerMmol = 18.0182;

std::optional<GlucoseUnit> glucoseUnitFromRawValue(QStringView raw);
QString rawValue(GlucoseUnit unit);
QString label(GlucoseUnit unit);
// The number only, without the label: "100" or "5.5".
QString format(GlucoseUnit unit, qint64 valueMgdl);

} // namespace dorvelle
