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
// DORVELLE_SHARE_URL replaces it for every region (tests and the simulator). An invalid one
// gives an empty URL, so that nothing is sent anywhere (least of all the password to the
// built-in service), with a warning on stderr printed once per distinct value.
QUrl baseUrl(DexcomRegion region);

// Why DORVELLE_SHARE_URL, when set, cannot be used, in one line that names the variable and its
// value; nothing when it is unset or usable. Front ends refuse to start talking to the service
// with it.
std::optional<QString> shareUrlOverrideProblem();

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
