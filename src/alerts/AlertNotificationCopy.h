#pragma once

#include "AlertConfig.h"
#include "AlertKind.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"

#include <QString>
#include <QtGlobal>

namespace dorvelle {

// The text and identity of one notification. Posting a second copy with the same identifier
// replaces the first; copies with the same thread identifier stack together. How it interrupts
// and whether it plays a sound come from the normalised AlertConfig at delivery.
struct AlertNotificationCopy {
    QString title;
    QString body;
    QString identifier;
    QString threadIdentifier;

    // One builder per alert family; entered and repeated threshold alerts read the same.
    static AlertNotificationCopy threshold(AlertKind kind, const GlucoseReading& reading,
                                           GlucoseUnit unit);
    static AlertNotificationCopy signalLost(qint64 minutes, const GlucoseReading& lastReading,
                                            GlucoseUnit unit, Instant now);
    static AlertNotificationCopy rateOfChange(RateAlertKind direction, const GlucoseReading& newest,
                                              GlucoseUnit unit, Instant now);
    static AlertNotificationCopy predictedLow(const GlucoseReading& newest, GlucoseUnit unit,
                                              Instant now);

    bool operator==(const AlertNotificationCopy&) const = default;
};

// The test notifications of the alerts settings: built by the same builders from a fixed
// sample reading stamped now, so a test looks exactly like a real alert.
enum class AlertSample { threshold, signalLost, rateOfChange, predictedLow };

// The signal-lost sample reads the larger of the (normalised) signal-lost minutes and 20.
// Deliver the copy with config's interruption level and sound, like a real alert.
AlertNotificationCopy sampleAlertCopy(AlertSample sample, const AlertConfig& config,
                                      GlucoseUnit unit, Instant now);

// "54 mg/dL" or "3.0 mmol/L".
QString alertValueText(qint64 valueMgdl, GlucoseUnit unit);

} // namespace dorvelle
