#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The fuzzer's bytes as a deep copy: parsers must never rely on the caller's buffer outliving
// the call, and ASan then sees every read past the end.
inline QByteArray fuzzBytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken invariant is a finding: abort so that libFuzzer and the replay test both report it.
inline void fuzzCheck(bool condition) {
    if (!condition) {
        std::abort();
    }
}
