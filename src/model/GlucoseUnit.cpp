/*
 * Converts a glucose unit to and from its stored name, and gives its display label and the text
 * for a mg/dL value in that unit.
 */
#include "GlucoseUnit.h"

namespace dorvelle {

std::optional<GlucoseUnit> glucoseUnitFromRawValue(QStringView raw) {
    // A case-sensitive match; any other name is absent.
    if (raw == u"mgdl") {
        return GlucoseUnit::mgdl;
    }
    if (raw == u"mmol") {
        return GlucoseUnit::mmol;
    }
    return std::nullopt;
}

QString rawValue(GlucoseUnit unit) {
    // Any unit other than mmol is written as mgdl.
    return unit == GlucoseUnit::mmol ? QStringLiteral("mmol") : QStringLiteral("mgdl");
}

QString label(GlucoseUnit unit) {
    return unit == GlucoseUnit::mmol ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL");
}

QString format(GlucoseUnit unit, qint64 valueMgdl) {
    if (unit == GlucoseUnit::mmol) {
        // An mmol value is divided by mgdlPerMmol and shown with one decimal; mg/dL stays a whole
        // number.
        return QString::asprintf("%.1f", static_cast<double>(valueMgdl) / mgdlPerMmol);
    }
    return QString::number(valueMgdl);
}

} // namespace dorvelle
