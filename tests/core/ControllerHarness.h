#pragma once

// One controller with everything it talks to, for the controller tests: a scripted Share
// account, hand-driven time, in-memory preferences, keychain and notification center.

#include "ControllerTestDoubles.h"

#include "CredentialsStore.h"
#include "GlucoseController.h"
#include "InMemoryKeychain.h"
#include "InMemoryNotificationCenter.h"
#include "InMemoryPreferencesStore.h"

#include <QTest>
#include <QTimeZone>

#include <deque>
#include <memory>
#include <optional>

namespace dorvelle::testing {

inline const Instant start = instantFromUnixSeconds(1'800'000'000);

inline GlucoseReading reading(qint64 mgdl, double secondsBeforeStart,
                              GlucoseTrend trend = GlucoseTrend::flat) {
    return {mgdl, trend, addSeconds(start, -secondsBeforeStart)};
}

// One controller with everything it talks to.
struct Harness {
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<CredentialsStore> credentials =
        std::make_shared<CredentialsStore>(*prefs, *keychain);
    std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>(start);
    WakeSource wake;
    // Clients the factory hands out, in order; a fresh default one when none is lined up.
    std::deque<std::shared_ptr<ScriptedShareClient>> lined;
    QList<std::shared_ptr<ScriptedShareClient>> made;
    QStringList madeFor;
    // Where notifications go. The controller makes it through its factory on first use only.
    std::shared_ptr<NotificationCenter> center =
        std::make_shared<InMemoryNotificationCenter>(AuthorizationStatus::authorized);
    int centersMade = 0;
    QTimeZone timeZone = QTimeZone::utc();
    std::unique_ptr<GlucoseController> controller;

    InMemoryNotificationCenter& notifications() const {
        if (auto* held = dynamic_cast<HeldNotificationCenter*>(center.get())) {
            return held->inner;
        }
        return dynamic_cast<InMemoryNotificationCenter&>(*center);
    }

    std::shared_ptr<ScriptedShareClient> lineUp() {
        auto client = std::make_shared<ScriptedShareClient>();
        lined.push_back(client);
        return client;
    }

    void storeAccount(const QString& name = QStringLiteral("alice")) {
        QVERIFY(credentials->save(name, QStringLiteral("secret"), DexcomRegion::us));
    }

    GlucoseController& make() {
        ShareClientFactory factory = [this](DexcomRegion region, const QString& account,
                                            const QString& password) {
            auto client = lined.empty() ? std::make_shared<ScriptedShareClient>() : lined.front();
            if (!lined.empty()) {
                lined.pop_front();
            }
            made.append(client);
            madeFor.append(rawValue(region) + QLatin1Char('/') + account + QLatin1Char('/') +
                           password);
            return client;
        };
        ControllerEnvironment environment{time, time, &wake, {}};
        environment.makeNotificationCenter = [this] {
            ++centersMade;
            return center;
        };
        // Asked on every pass: a test may move the zone between passes.
        environment.timeZone = [this] { return timeZone; };
        controller = std::make_unique<GlucoseController>(credentials, prefs, factory,
                                                         std::move(environment));
        return *controller;
    }

    void advance(double seconds) {
        time->advance(seconds);
        settle();
    }
};

// Runs an awaitable to completion on the event loop.
template <typename T>
T await(QCoro::Task<T> task) {
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<void> { result = co_await std::move(task); };
    runner();
    settle();
    if (!result) {
        qFatal("the awaited task did not finish");
    }
    return *result;
}

inline void awaitVoid(QCoro::Task<void> task) {
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    runner();
    settle();
    QVERIFY(done);
}

} // namespace dorvelle::testing
