#include "DexcomShareParsing.h"
#include "FuzzInput.h"

using namespace dorvelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    const auto instant = DexcomShareParsing::parseShareDate(text);
    if (instant) {
        // Accepted dates must stay convertible without overflow.
        const QDateTime converted = toQDateTime(*instant);
        fuzzCheck(converted.isValid());
        fuzzCheck(text.contains(u'(') && text.contains(u')'));
    }
    // The same text inside a reading object takes the same path.
    const auto reading = DexcomShareParsing::parseReading(
        QJsonObject{{QStringLiteral("Value"), 100}, {QStringLiteral("WT"), text}});
    fuzzCheck(reading.has_value() == instant.has_value());
    return 0;
}
