/*
 * Every token taken from a source shares that source's State, so cancel() sets the flag and drains
 * the callbacks onCancel stored there; a default-constructed token owns a State no source reaches,
 * so it stays uncancelled.
 */
#include "CancelToken.h"

#include <algorithm>

namespace dorvelle {

CancelToken::CancelToken()
    : _state(std::make_shared<State>()) {}

CancelToken::CancelToken(std::shared_ptr<State> state)
    : _state(std::move(state)) {}

bool CancelToken::isCancelled() const {
    return _state->cancelled;
}

int CancelToken::onCancel(std::function<void()> f) const {
    if (_state->cancelled) {
        f();
        // Returns 0, which no stored callback can have because ids start at 1, so removing it
        // later does nothing.
        return 0;
    }
    const int id = _state->nextId++;
    _state->callbacks.emplace_back(id, std::move(f));
    return id;
}

void CancelToken::removeCallback(int id) const {
    auto& cbs = _state->callbacks;
    cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [id](const auto& c) { return c.first == id; }),
              cbs.end());
}

CancelSource::CancelSource()
    : _state(std::make_shared<CancelToken::State>()) {}

void CancelSource::cancel() {
    if (_state->cancelled) {
        return;
    }
    _state->cancelled = true;
    // Callbacks may register or remove others while running: take them out first.
    auto callbacks = std::move(_state->callbacks);
    // A moved-from vector is only valid, not surely empty; clearing makes it empty before the
    // callbacks run.
    _state->callbacks.clear();
    for (auto& [id, f] : callbacks) {
        f();
    }
}

} // namespace dorvelle
