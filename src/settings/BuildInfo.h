#pragma once

#include <QString>

namespace dorvelle::BuildInfo {

// The project version, "0.1.0".
QString version();
// The short git revision the program was built from; empty when built outside a checkout.
QString revision();

} // namespace dorvelle::BuildInfo
