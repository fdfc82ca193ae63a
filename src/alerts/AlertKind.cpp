/*
 * Converts alert kinds and rate directions to the strings that are stored, and back again. Each
 * parse compares exactly against those strings and gives nullopt for anything else.
 */
#include "AlertKind.h"

namespace dorvelle {

QString rawValue(AlertKind kind) {
    switch (kind) {
    case AlertKind::urgentLow:
        return QStringLiteral("urgentLow");
    case AlertKind::low:
        return QStringLiteral("low");
    case AlertKind::high:
        return QStringLiteral("high");
    case AlertKind::urgentHigh:
        return QStringLiteral("urgentHigh");
    }
    // Reached only for a value outside the four cases.
    return {};
}

std::optional<AlertKind> alertKindFromRawValue(QStringView raw) {
    for (const AlertKind kind : allAlertKinds) {
        if (raw == rawValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString rawValue(RateAlertKind kind) {
    // Any value other than risingFast maps to fallingFast.
    return kind == RateAlertKind::risingFast ? QStringLiteral("risingFast")
                                             : QStringLiteral("fallingFast");
}

std::optional<RateAlertKind> rateAlertKindFromRawValue(QStringView raw) {
    if (raw == u"risingFast") {
        return RateAlertKind::risingFast;
    }
    if (raw == u"fallingFast") {
        return RateAlertKind::fallingFast;
    }
    return std::nullopt;
}

} // namespace dorvelle
