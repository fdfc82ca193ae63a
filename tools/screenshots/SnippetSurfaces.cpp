// The "Current Glucose" card, with and without a stored reading, in both appearances.

#include "GlucoseSnippetView.h"
#include "Surfaces.h"

namespace dorvelle::screenshots {

namespace {

// For each appearance, one card holds a flat 112 mg/dL reading taken 180 seconds before fixedNow,
// with the 70–180 range. The other card sets only the accent and the time, so it has no reading,
// range or status.
const SurfaceGroup group([] {
    for (const Appearance appearance : bothAppearances) {
        const QString suffix = u'-' + appearanceName(appearance);
        registerSurface(QStringLiteral("snippet-reading") + suffix, [appearance] {
            GlucoseSnippet snippet;
            snippet.reading = GlucoseReading{112, GlucoseTrend::flat, addSeconds(fixedNow(), -180)};
            snippet.range = {70, 180};
            // The status is computed from the literal 112 instead of being read from the reading,
            // so the two values have to change together.
            snippet.status = snippet.range.status(112);
            snippet.accent = theme(appearance).resolve(DropdownAccent::blue);
            snippet.now = fixedNow();
            return renderGlucoseSnippet(snippet, theme(appearance), pictureDpr);
        });
        registerSurface(QStringLiteral("snippet-empty") + suffix, [appearance] {
            GlucoseSnippet snippet;
            snippet.accent = theme(appearance).resolve(DropdownAccent::blue);
            snippet.now = fixedNow();
            return renderGlucoseSnippet(snippet, theme(appearance), pictureDpr);
        });
    }
});

} // namespace

} // namespace dorvelle::screenshots
