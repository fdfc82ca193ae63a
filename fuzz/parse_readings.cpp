#include "DexcomShareParsing.h"
#include "FuzzInput.h"

using namespace dorvelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzzBytes(data, size);
    try {
        const QList<GlucoseReading> readings = DexcomShareParsing::parseReadings(body);
        // Every object yields at most one reading and needs at least a few bytes.
        fuzzCheck(readings.size() <= body.size());
    } catch (const DexcomError& e) {
        // The only failure is the one decoding error; anything else escapes and aborts.
        fuzzCheck(e ==
                  DexcomError::decoding(QStringLiteral("readings response was not a JSON array")));
    }
    return 0;
}
