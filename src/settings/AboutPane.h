#pragma once

#include "PaneContext.h"
#include "SupportActions.h"

namespace dorvelle {

class AppUpdater;

// Version, disclaimers, the update check, privacy and support. updater may be null: the
// Software Update section is then left out.
QWidget* makeAboutPane(const PaneContext& context, AppUpdater* updater,
                       CopyReportButton::Scheduler copyScheduler = {});

// "Version 0.1.0 (abc1234)"; "?" for a blank version, no parentheses for a blank build.
QString versionLine(const QString& version, const QString& build);

inline const QUrl privacyPolicyUrl{QStringLiteral("https://dorvelle.app/privacy")};

} // namespace dorvelle
