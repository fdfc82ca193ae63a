#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace dorvelle {

// Cooperative cancellation for work that suspends (network transfers, waits). Whoever starts a
// piece of work keeps the CancelSource; the work receives tokens and checks them, or registers a
// callback that cuts a wait short. A default-constructed token is never cancelled.
class CancelToken {
public:
    CancelToken();

    bool isCancelled() const;

    // Calls f once when the token is cancelled, at once when it already is. The returned id
    // removes the callback again (for a wait that ended normally).
    int onCancel(std::function<void()> f) const;
    void removeCallback(int id) const;

private:
    friend class CancelSource;
    struct State {
        bool cancelled = false;
        int nextId = 1;
        std::vector<std::pair<int, std::function<void()>>> callbacks;
    };
    explicit CancelToken(std::shared_ptr<State> state);
    std::shared_ptr<State> _state;
};

class CancelSource {
public:
    CancelSource();
    CancelToken token() const { return CancelToken(_state); }
    bool isCancelled() const { return _state->cancelled; }
    // Idempotent; runs the registered callbacks in registration order.
    void cancel();

private:
    std::shared_ptr<CancelToken::State> _state;
};

} // namespace dorvelle
