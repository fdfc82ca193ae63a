#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace dorvelle {

// The four glucose zones that can alert. Raw values are persisted (preferences keys, the alert
// memory, notification identifiers) and must never change.
enum class AlertKind { urgentLow, low, high, urgentHigh };

// Every per-kind loop runs in this order.
inline constexpr std::array<AlertKind, 4> allAlertKinds = {
    AlertKind::urgentLow,
    AlertKind::low,
    AlertKind::high,
    AlertKind::urgentHigh,
};

QString rawValue(AlertKind kind);
// Exact, case-sensitive match; anything else is absent.
std::optional<AlertKind> alertKindFromRawValue(QStringView raw);

// Direction of a fast change in glucose.
enum class RateAlertKind { risingFast, fallingFast };

QString rawValue(RateAlertKind kind);
std::optional<RateAlertKind> rateAlertKindFromRawValue(QStringView raw);

} // namespace dorvelle
