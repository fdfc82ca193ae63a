#pragma once

#include "DexcomError.h"
#include "DexcomRegion.h"
#include "GlucoseDisplayState.h"

#include <QString>

#include <optional>

namespace dorvelle {

// What the user last submitted on the Account pane: kept while the sign-in runs and after it
// failed (then without the password), so the fields do not jump back.
struct AccountDraft {
    QString account;
    QString password;
    DexcomRegion region = DexcomRegion::us;
    bool operator==(const AccountDraft&) const = default;
};

// The Account pane's state that outlives a rebuild of the pane.
struct AccountPaneState {
    std::optional<AccountDraft> draft;
    std::optional<QString> signInFailure;
    bool busy = false;
    bool operator==(const AccountPaneState&) const = default;
};

struct AccountStatus {
    QString text;
    bool failure = false;
    bool operator==(const AccountStatus&) const = default;
};

// The status line under the account card; absent when there is nothing to say.
std::optional<AccountStatus> accountStatus(const AccountPaneState& pane,
                                           const GlucoseDisplayState& state, bool accountStored);

// Why a sign-in failed, saying which account Dorvelle still uses when one was signed in before.
QString signInFailureText(const std::optional<QString>& storedAccount, const QString& attempted,
                          const DexcomError& failure);

// The region pop-up's entries, in DexcomRegion order.
QString regionTitle(DexcomRegion region);

} // namespace dorvelle
