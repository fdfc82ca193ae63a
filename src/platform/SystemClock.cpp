/*
 * Reads the system wall clock, truncated to microsecond precision.
 */
#include "SystemClock.h"

namespace dorvelle {

Instant SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

} // namespace dorvelle
