#pragma once

#include "CancelToken.h"
#include "DexcomError.h"
#include "DexcomRegion.h"
#include "HttpTransport.h"
#include "ShareClient.h"
#include "ShareRequest.h"
#include "Waiter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace dorvelle {

// The signed-in connection to one Share account. It signs in with the two-step exchange, keeps
// the session identifier, joins concurrent sign-ins into one, retries a sign-in on transient
// failures when asked to, and signs in again once when the service reports an expired session.
//
// All state lives on the thread that created the client; operations suspend only while a
// transfer or a retry wait is under way, and other operations of the same client may run
// meanwhile. Each operation holds a strong reference to the client until it ends.
class DexcomShareClient : public ShareClient,
                          public std::enable_shared_from_this<DexcomShareClient> {
    struct Private {};

public:
    static constexpr std::array<std::chrono::nanoseconds, 2> retryDelays{
        std::chrono::nanoseconds(600'000'000), std::chrono::nanoseconds(1'400'000'000)};

    // Sends nothing; the first operation signs in.
    static std::shared_ptr<DexcomShareClient> create(DexcomRegion region, QString accountName,
                                                     QString password,
                                                     std::shared_ptr<HttpTransport> transport,
                                                     Waiter waiter = timerWaiter());

    DexcomShareClient(Private, DexcomRegion region, QString accountName, QString password,
                      std::shared_ptr<HttpTransport> transport, Waiter waiter);
    ~DexcomShareClient() override;

    // Joins a sign-in that is already running (whatever its retry setting); otherwise starts
    // one. Cancelling the caller that started it stops its retries; a caller that joined only
    // stops waiting and gets OperationCancelled.
    QCoro::Task<void> authenticate(bool retrying, CancelToken cancel = {}) override;

    QCoro::Task<QList<GlucoseReading>> latestReadings(int minutes, int maxCount,
                                                      CancelToken cancel = {}) override;

    DexcomRegion region() const { return _region; }
    const QString& accountName() const { return _accountName; }
    const std::optional<QString>& sessionId() const { return _sessionId; }
    bool isSigningIn() const { return _authTask != nullptr; }

private:
    struct SignInTask;

    QCoro::Task<void> runSignIn(std::shared_ptr<SignInTask> task, bool retrying);
    QCoro::Task<void> signInOnce(CancelToken cancel);
    QCoro::Task<QString> identifierRequest(ShareRequest request, CancelToken cancel);
    QCoro::Task<QList<GlucoseReading>> readLatest(int minutes, int maxCount, CancelToken cancel);
    QCoro::Task<QByteArray> send(ShareRequest request, CancelToken cancel);

    const DexcomRegion _region;
    const QString _accountName;
    const QString _password;
    const std::shared_ptr<HttpTransport> _transport;
    const Waiter _waiter;
    std::optional<QString> _sessionId;
    std::shared_ptr<SignInTask> _authTask;
};

} // namespace dorvelle
