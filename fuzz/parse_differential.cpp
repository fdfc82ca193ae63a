#include "DexcomShareParsing.h"
#include "FuzzInput.h"
#include "QJsonShareParsing.h"

using namespace dorvelle;

namespace {

// What a readings answer comes to: the readings, or the error's kind and detail.
struct ReadingsOutcome {
    QList<GlucoseReading> readings;
    std::optional<DexcomError> error;

    bool operator==(const ReadingsOutcome&) const = default;
};

template <typename Parse>
ReadingsOutcome readingsOutcome(Parse parse, const QByteArray& body) {
    try {
        return {parse(body), std::nullopt};
    } catch (const DexcomError& e) {
        return {{}, e};
    }
}

} // namespace

// The readers of the Share answers against the QJsonDocument ones they replaced: any difference
// in what they make of a body (readings, error, identifier, envelope, classified failure)
// aborts. The first byte picks the status of the failure answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzzBytes(data, size);
    fuzzCheck(readingsOutcome(DexcomShareParsing::parseReadings, body) ==
              readingsOutcome(QJsonShareParsing::parseReadings, body));
    fuzzCheck(DexcomShareParsing::parseIdentifier(body) ==
              QJsonShareParsing::parseIdentifier(body));
    fuzzCheck(DexcomShareParsing::parseEnvelope(body) == QJsonShareParsing::parseEnvelope(body));
    const int status = size > 0 ? 400 + data[0] : 500;
    fuzzCheck(DexcomShareParsing::classifyFailure(status, body) ==
              QJsonShareParsing::classifyFailure(status, body));
    const QString text = QString::fromUtf8(body);
    fuzzCheck(DexcomShareParsing::parseShareDate(text) == QJsonShareParsing::parseShareDate(text));
    return 0;
}
