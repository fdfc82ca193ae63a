/*
 * Each factory starts from the default state (loading, with no reading and no error) and sets only
 * the fields its own case carries, so equality never sees stray data from another case.
 */
#include "GlucoseDisplayState.h"

namespace dorvelle {

GlucoseDisplayState GlucoseDisplayState::signedOut() {
    GlucoseDisplayState state;
    state._kind = Kind::signedOut;
    return state;
}

GlucoseDisplayState GlucoseDisplayState::loading() {
    return {};
}

GlucoseDisplayState GlucoseDisplayState::loaded(const GlucoseReading& reading) {
    GlucoseDisplayState state;
    state._kind = Kind::loaded;
    state._reading = reading;
    return state;
}

GlucoseDisplayState GlucoseDisplayState::error(const DexcomError& error,
                                               const std::optional<GlucoseReading>& last) {
    GlucoseDisplayState state;
    state._kind = Kind::error;
    state._error = error;
    // The last good reading may be absent; the error is kept either way.
    state._reading = last;
    return state;
}

} // namespace dorvelle
