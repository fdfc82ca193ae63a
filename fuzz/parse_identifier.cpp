/*
 * Feeds arbitrary bytes to the identifier parser and aborts if it ever accepts an empty identifier
 * or the fixed one it must refuse.
 */
#include "DexcomShareParsing.h"
#include "FuzzInput.h"

using namespace dorvelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto identifier = DexcomShareParsing::parseIdentifier(fuzzBytes(data, size));
    // Any input may be refused, so only accepted identifiers are checked.
    if (identifier) {
        fuzzCheck(!identifier->isEmpty());
        fuzzCheck(*identifier != QStringLiteral("00000000-0000-0000-0000-000000000000"));
    }
    return 0;
}
