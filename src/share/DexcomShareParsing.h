#pragma once

#include "DexcomError.h"
#include "GlucoseReading.h"
#include "Instant.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace dorvelle {

// Reading the Share service's answers. Everything here takes untrusted bytes: nothing crashes or
// throws anything but DexcomError, and the cost stays linear in the input.
namespace DexcomShareParsing {

// The error body of a failed answer: {"Code": …, "Message": …}; both may be missing or null.
struct Envelope {
    QString code;
    QString message;

    bool operator==(const Envelope&) const = default;
};

// The account or session identifier of a sign-in answer: a JSON string, or failing that the text
// with quotes and white space trimmed. Absent when empty or the all-zero identifier, which the
// service sends instead of an error now and then.
std::optional<QString> parseIdentifier(const QByteArray& body);

// All usable readings of a readings answer, in the answer's order. Throws
// DexcomError::decoding when the body is not a JSON array of objects.
QList<GlucoseReading> parseReadings(const QByteArray& body);

// One reading object: "Value" (number), "Trend" (number or name) and "WT" (service date).
// Absent when the value or the time is missing or unusable.
std::optional<GlucoseReading> parseReading(const QJsonObject& object);

// The service's "Date(1700000000000-0500)" text: milliseconds since the Unix epoch, any zone
// suffix ignored. Absent when unreadable or beyond the range of an Instant.
std::optional<Instant> parseShareDate(QStringView text);

// The envelope of a failed answer; empty code and message when the body is not one.
Envelope parseEnvelope(const QByteArray& body);

// The error for an answer whose status is not 200.
DexcomError classifyFailure(int status, const QByteArray& body);

} // namespace DexcomShareParsing

} // namespace dorvelle
