#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace dorvelle {

enum class DexcomRegion { us, ous, jp };

inline constexpr std::array<DexcomRegion, 3> allDexcomRegions{DexcomRegion::us, DexcomRegion::ous,
                                                              DexcomRegion::jp};

// Accepts exactly "us", "ous" and "jp".
std::optional<DexcomRegion> dexcomRegionFromRawValue(QStringView raw);
QString rawValue(DexcomRegion region);
QString applicationId(DexcomRegion region);

// The region's Share service, ending in "/ShareWebServices/Services/". A valid
// DORVELLE_SHARE_URL replaces it for every region (tests and the simulator); an invalid one is
// ignored with a warning on stderr, printed once per distinct value.
QUrl baseUrl(DexcomRegion region);

// The built-in service URL of the region, ignoring the environment.
QUrl defaultBaseUrl(DexcomRegion region);

// Outcome of checking a DORVELLE_SHARE_URL value: the URL when usable, else why not.
struct ShareUrlOverride {
    std::optional<QUrl> url;
    QString problem;

    bool operator==(const ShareUrlOverride&) const = default;
};

// Pure check of an override: an absolute URL whose path ends in "/ShareWebServices/Services/",
// without query or fragment; https for any host, plain http only for a loopback host
// (127.0.0.0/8, ::1, localhost), so passwords never travel unencrypted off this machine.
ShareUrlOverride validateShareUrlOverride(QStringView text);

// True for the host names that never leave this machine: 127.0.0.0/8, ::1 and localhost.
bool isLoopbackHost(QStringView host);

} // namespace dorvelle
