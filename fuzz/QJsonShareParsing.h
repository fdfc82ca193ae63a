#pragma once

#include "DexcomShareParsing.h"

// The Share answers read through QJsonDocument, as the app did before it read them with
// simdjson. Kept to check the two against each other (fuzz_parse_differential and the parsing
// tests): every function here must give what its namesake in DexcomShareParsing gives, for every
// input.
namespace dorvelle::QJsonShareParsing {

std::optional<QString> parseIdentifier(const QByteArray& body);
QList<GlucoseReading> parseReadings(const QByteArray& body);
std::optional<GlucoseReading> parseReading(const QJsonObject& object);
std::optional<Instant> parseShareDate(QStringView text);
DexcomShareParsing::Envelope parseEnvelope(const QByteArray& body);
DexcomError classifyFailure(int status, const QByteArray& body);

} // namespace dorvelle::QJsonShareParsing
