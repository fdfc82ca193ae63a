#include "DexcomShareParsing.h"
#include "FuzzInput.h"

using namespace dorvelle;

// The first byte picks a status from 400 to 655 (429 and the 5xx included); the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int status = 400 + data[0];
    const QByteArray body = fuzzBytes(data + 1, size - 1);
    const DexcomError error = DexcomShareParsing::classifyFailure(status, body);
    fuzzCheck(!error.userMessage().isEmpty());
    // Only these cases come out of a failed answer.
    using K = DexcomError::Kind;
    fuzzCheck(error.kind == K::server || error.kind == K::sessionExpired ||
              error.kind == K::accountNotFound || error.kind == K::invalidCredentials ||
              error.kind == K::rateLimited);
    return 0;
}
