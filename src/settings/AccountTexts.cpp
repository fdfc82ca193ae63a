/*
 * Text helpers for the Account pane: the status line, the sign-in failure message and the region
 * titles. None of them touch the controller, so each result follows from its arguments alone.
 */
#include "AccountTexts.h"

namespace dorvelle {

std::optional<AccountStatus> accountStatus(const AccountPaneState& pane,
                                           const GlucoseDisplayState& state, bool accountStored) {
    // The checks run in order of precedence: a running sign-in outranks a recorded failure, which
    // outranks the controller's display state.
    if (pane.busy) {
        return AccountStatus{QStringLiteral("Signing in\u2026"), false};
    }
    if (pane.signInFailure) {
        return AccountStatus{*pane.signInFailure, true};
    }
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::loaded:
        return AccountStatus{QStringLiteral("Connected."), false};
    case GlucoseDisplayState::Kind::error:
        return AccountStatus{state.failure() ? state.failure()->userMessage() : QString(), true};
    case GlucoseDisplayState::Kind::signedOut:
        // With an account stored, signed-out gives no status line; only without one does it say
        // "Not signed in."
        if (accountStored) {
            return std::nullopt;
        }
        return AccountStatus{QStringLiteral("Not signed in."), false};
    case GlucoseDisplayState::Kind::loading:
        return std::nullopt;
    }
    return std::nullopt;
}

QString signInFailureText(const std::optional<QString>& storedAccount, const QString& attempted,
                          const DexcomError& failure) {
    const QString reason = failure.userMessage();
    if (!storedAccount) {
        return reason;
    }
    // For example, stored "a@x" and attempted "A@X" count as the same account and give the update
    // message, while attempted "b@x" names both accounts.
    if (storedAccount->compare(attempted, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("Couldn't sign in as ") + attempted + QStringLiteral(".  ") + reason +
               QStringLiteral("  Dorvelle is still signed in as ") + *storedAccount +
               QLatin1Char('.');
    }
    return QStringLiteral("Couldn't update the sign-in.  ") + reason +
           QStringLiteral("  Dorvelle keeps using the saved password.");
}

QString regionTitle(DexcomRegion region) {
    switch (region) {
    case DexcomRegion::us:
        return QStringLiteral("United States");
    case DexcomRegion::ous:
        return QStringLiteral("Outside US");
    case DexcomRegion::jp:
        return QStringLiteral("Japan");
    }
    return {};
}

} // namespace dorvelle
