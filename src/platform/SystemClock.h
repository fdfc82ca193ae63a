#pragma once

#include "Clock.h"

namespace dorvelle {

// The real wall clock.
class SystemClock final : public Clock {
public:
    Instant now() const override;
};

} // namespace dorvelle
