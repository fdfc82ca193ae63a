#pragma once

#include "LoginItem.h"
#include "PaneContext.h"

#include <QString>

#include <array>
#include <optional>

namespace dorvelle {

// What the General pane keeps between its rebuilds.
struct GeneralPaneState {
    // The open-at-login state the shown pane was built with; absent before the first build.
    std::optional<LoginItemSnapshot> builtWith;
    // Why the last change of opening at login failed; cleared by the next change.
    std::optional<QString> loginItemFailure;
};

// How often to poll, and opening at login. loginItem may be null (no way to open at login):
// the Startup section is then left out.
QWidget* makeGeneralPane(const PaneContext& context, LoginItem* loginItem, GeneralPaneState& state);

// The poll interval pop-up: the offered intervals, and a stored one that is none of them is
// listed after them as "N sec" so the pop-up shows what is in effect.
inline constexpr std::array<qint64, 4> pollIntervalChoices{30, 60, 120, 300};
QString pollIntervalTitle(qint64 seconds);

// The warning shown while the desktop waits for the user to approve opening at login.
struct LoginItemWarning {
    QString title;
    QString guidance;
    bool operator==(const LoginItemWarning&) const = default;
};
std::optional<LoginItemWarning> loginItemWarning(const LoginItemSnapshot& snapshot,
                                                 int osMajorVersion);

} // namespace dorvelle
