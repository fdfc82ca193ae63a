#pragma once

#include "DexcomError.h"
#include "ShareClient.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace dorvelle::testing {

// How a client operation ended, filled in by a coroutine that runs detached so a test can start
// several operations, drive the event loop and look at each outcome afterwards.
template <typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::optional<DexcomError> error;
    bool cancelled = false; // ended with OperationCancelled
};

template <typename T>
QCoro::Task<void> recordOutcome(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = std::monostate{};
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (const DexcomError& e) {
        outcome->error = e;
    } catch (const OperationCancelled&) {
        outcome->cancelled = true;
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    recordOutcome(std::move(task), outcome);
    return outcome;
}

} // namespace dorvelle::testing
