/*
 * Gives QCOMPARE readable failure text for DexcomError and GlucoseReading through toString
 * overloads in their own namespace. It also declares those types and std::optional<QString> as
 * metatypes, so they can be used as data-driven test columns.
 */
#pragma once

#include "DexcomError.h"
#include "GlucoseReading.h"

#include <QMetaType>
#include <QTest>

#include <optional>

// Readable failure output for the Share types in QCOMPARE.
namespace dorvelle {

inline char* toString(const DexcomError& e) {
    return QTest::toString(QStringLiteral("%1(code \"%2\", message \"%3\", detail \"%4\")")
                               .arg(kindName(e.kind), e.code, e.message, e.detail));
}

inline char* toString(const GlucoseReading& r) {
    return QTest::toString(QStringLiteral("%1 mg/dL, trend %2, at %3 µs")
                               .arg(r.valueMgdl)
                               .arg(rawValue(r.trend))
                               .arg(r.timestamp.time_since_epoch().count()));
}

} // namespace dorvelle

// QTest::addColumn and QFETCH pass values through QVariant, so every type used as a column needs
// this declaration.
Q_DECLARE_METATYPE(dorvelle::DexcomError)
Q_DECLARE_METATYPE(dorvelle::GlucoseReading)
Q_DECLARE_METATYPE(std::optional<QString>)
