#include "AlertState.h"
#include "FuzzInput.h"

using namespace dorvelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto state = AlertState::fromJson(fuzzBytes(data, size));
    if (!state) {
        return 0;
    }
    // The state is saved after every evaluation and loaded at the next start: anything that
    // decodes once must survive any number of save and load cycles unchanged.
    const QByteArray json = state->toJson();
    const auto again = AlertState::fromJson(json);
    fuzzCheck(again.has_value());
    fuzzCheck(*again == *state);
    fuzzCheck(again->toJson() == json);
    return 0;
}
