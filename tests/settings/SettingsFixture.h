#pragma once

// One settings window on a real controller: preferences in the test's own preferences file
// (XDG_CONFIG_HOME), passwords in memory, Share requests to the simulator when one is given,
// open-at-login and the desktop in memory.

#include "BootTimeSleeper.h"
#include "CredentialsStore.h"
#include "DexcomShareClientFactory.h"
#include "FilePreferencesStore.h"
#include "GlucoseController.h"
#include "InMemoryKeychain.h"
#include "LoginItem.h"
#include "SettingsDetail.h"
#include "SettingsWindow.h"
#include "SystemClock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace dorvelle::testing {

struct SettingsFixture {
    std::shared_ptr<FilePreferencesStore> prefs;
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<CredentialsStore> credentials;
    InMemoryLoginItem loginItem;
    QList<QUrl> opened;
    QStringList messages;
    bool mailProgramAnswers = true;
    // The desktop's notification settings; empty: no settings program is installed (and the
    // session's real one never starts from a test).
    std::function<bool()> openNotificationSettings;
    std::unique_ptr<GlucoseController> controller;
    std::unique_ptr<SettingsWindow> window;

    // Starts from an empty preferences file unless `keep`.
    explicit SettingsFixture(bool keep = false) {
        if (!keep) {
            QFile::remove(FilePreferencesStore::defaultPath());
        }
        prefs = std::make_shared<FilePreferencesStore>(FilePreferencesStore::defaultPath());
        credentials = std::make_shared<CredentialsStore>(*prefs, *keychain);
    }

    ~SettingsFixture() {
        window.reset();
        controller.reset();
    }

    GlucoseController& makeController() {
        ControllerEnvironment environment;
        environment.clock = std::make_shared<SystemClock>();
        environment.sleeper = std::make_shared<BootTimeSleeper>();
        controller = std::make_unique<GlucoseController>(
            credentials, prefs, makeDexcomShareClientFactory(), std::move(environment));
        return *controller;
    }

    SettingsWindow& open(PreferencesTab tab) {
        if (!controller) {
            makeController();
        }
        SettingsServices services;
        services.loginItem = &loginItem;
        services.desktop.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return mailProgramAnswers || url.scheme() != QLatin1String("mailto");
        };
        services.desktop.showMessage = [this](QWidget*, const QString& title, const QString& text) {
            messages.append(title + QLatin1Char('|') + text);
        };
        services.desktop.openNotificationSettings = openNotificationSettings;
        window = std::make_unique<SettingsWindow>(*controller, std::move(services), tab);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("settings window not exposed");
        }
        return *window;
    }

    SettingsDetail& detail() const { return *window->detail(); }

    template <typename T>
    T* control(PreferencesTab tab, const QString& name) const {
        QWidget* pane = detail().pane(tab);
        return pane ? pane->findChild<T*>(name) : nullptr;
    }

    // The preferences file as another process would read it.
    static QJsonObject fileContents() {
        QFile file(FilePreferencesStore::defaultPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

} // namespace dorvelle::testing
