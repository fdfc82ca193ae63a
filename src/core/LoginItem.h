#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace dorvelle {

// What the General settings show about opening at login.
struct LoginItemSnapshot {
    // The app is registered to open when the user signs in.
    bool enabled = false;
    // Registered, but the desktop waits for the user to approve it. Desktops that read the XDG
    // autostart folder ask nobody, so the Linux item never sets it.
    bool needsApproval = false;
    bool operator==(const LoginItemSnapshot&) const = default;
};

// The desktop's open-at-login registration of this app. Reads go to the real state every time
// (another program, or the user, may change it between two reads); nothing is cached.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual LoginItemSnapshot snapshot() const = 0;

    // Registers (true) or unregisters (false) the app. Absent on success, otherwise a sentence
    // saying what failed, for the settings to show. Asking for the state it already has
    // succeeds without touching anything.
    virtual std::optional<QString> setOpenAtLogin(bool open) = 0;
};

// For tests: remembers the state in memory; failNextWith makes the next change fail.
class InMemoryLoginItem : public LoginItem {
public:
    LoginItemSnapshot snapshot() const override { return _snapshot; }

    std::optional<QString> setOpenAtLogin(bool open) override {
        ++changeRequests;
        if (auto failure = std::exchange(failNextWith, std::nullopt)) {
            return failure;
        }
        _snapshot.enabled = open;
        return std::nullopt;
    }

    void setSnapshot(LoginItemSnapshot snapshot) { _snapshot = snapshot; }

    std::optional<QString> failNextWith;
    int changeRequests = 0;

private:
    LoginItemSnapshot _snapshot;
};

} // namespace dorvelle
