/*
 * Picks the readout's style word. A range status of the shown reading decides first, and the
 * display kind chooses only when there is none.
 */
#include "ReadoutClass.h"

#include "GlucoseController.h"

namespace dorvelle {

QString readoutClass(const GlucoseController& controller) {
    if (const auto status = controller.currentStatus()) {
        switch (*status) {
        case GlucoseRangeStatus::belowLow:
            return QStringLiteral("low");
        case GlucoseRangeStatus::inRange:
            return QStringLiteral("in-range");
        case GlucoseRangeStatus::aboveHigh:
            return QStringLiteral("high");
        }
    }
    // Reaching here means there was no reading to classify; loaded and error both fall through to
    // "error".
    switch (controller.state().kind()) {
    case GlucoseDisplayState::Kind::signedOut:
        return QStringLiteral("signed-out");
    case GlucoseDisplayState::Kind::loading:
        return QStringLiteral("loading");
    case GlucoseDisplayState::Kind::loaded:
    case GlucoseDisplayState::Kind::error:
        break;
    }
    return QStringLiteral("error");
}

} // namespace dorvelle
