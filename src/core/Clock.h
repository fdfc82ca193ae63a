#pragma once

#include "Instant.h"

namespace dorvelle {

// Wall-clock time. Everything that stamps or compares times asks one of these, so tests can
// move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

} // namespace dorvelle
