#pragma once

#include "CancelToken.h"
#include "DexcomRegion.h"
#include "GlucoseReading.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace dorvelle {

// Thrown instead of a DexcomError when the caller's token was cancelled while it waited for a
// sign-in that another caller started (that sign-in goes on for the others).
class OperationCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Operation canceled"; }
};

// What the controller needs from a signed-in Share account. Both operations throw DexcomError
// for everything the service or the network reports (the coroutine rethrows it to the awaiter).
// Implementations keep themselves alive while an operation is suspended, so the owner may drop
// its pointer at any time. A cancelled transfer ends as DexcomError::network; a cancelled wait
// for another caller's sign-in ends as OperationCancelled.
class ShareClient {
public:
    virtual ~ShareClient() = default;

    // Ensures a sign-in has completed. retrying allows three attempts, 0.6 s and 1.4 s apart.
    virtual QCoro::Task<void> authenticate(bool retrying, CancelToken cancel = {}) = 0;

    // The readings of the last `minutes`, at most `maxCount`, in the order of the answer.
    virtual QCoro::Task<QList<GlucoseReading>> latestReadings(int minutes, int maxCount,
                                                              CancelToken cancel = {}) = 0;
};

using ShareClientFactory = std::function<std::shared_ptr<ShareClient>(
    DexcomRegion region, const QString& accountName, const QString& password)>;

} // namespace dorvelle
