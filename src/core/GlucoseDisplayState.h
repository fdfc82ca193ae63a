#pragma once

#include "DexcomError.h"
#include "GlucoseReading.h"

#include <QMetaType>

#include <optional>

namespace dorvelle {

// What the tray and the dropdown can show right now. One of four cases:
//  - signedOut: no account;
//  - loading: an account is set and no fetch has finished yet;
//  - loaded(reading): the newest fetch succeeded, reading is the newest one;
//  - error(error, last): the newest fetch failed (or returned nothing); last is the newest reading
//    received earlier for this account, if any.
// Built only through the factories so that a case never carries data of another case.
class GlucoseDisplayState {
public:
    enum class Kind { signedOut, loading, loaded, error };

    // The default is loading: what the controller shows before anything has happened.
    GlucoseDisplayState() = default;

    static GlucoseDisplayState signedOut();
    static GlucoseDisplayState loading();
    static GlucoseDisplayState loaded(const GlucoseReading& reading);
    static GlucoseDisplayState error(const DexcomError& error,
                                     const std::optional<GlucoseReading>& last = std::nullopt);

    Kind kind() const { return _kind; }
    // The reading of loaded, or the last good reading of error; absent otherwise.
    const std::optional<GlucoseReading>& shownReading() const { return _reading; }
    // The failure of error; absent otherwise.
    const std::optional<DexcomError>& failure() const { return _error; }

    bool operator==(const GlucoseDisplayState&) const = default;

private:
    Kind _kind = Kind::loading;
    std::optional<GlucoseReading> _reading;
    std::optional<DexcomError> _error;
};

} // namespace dorvelle

Q_DECLARE_METATYPE(dorvelle::GlucoseDisplayState)
