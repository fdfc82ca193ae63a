#pragma once

#include "AccountTexts.h"
#include "PaneContext.h"

#include <functional>

namespace dorvelle {

struct AccountPaneActions {
    // Sign In / Update with the fields' text and the region pop-up's index.
    std::function<void(const QString& account, const QString& password, int regionIndex)> submit;
    std::function<void()> signOut;
};

// The followed account: who is signed in, the sign-in fields, and how the last attempt went.
QWidget* makeAccountPane(const PaneContext& context, const AccountPaneState& state,
                         AccountPaneActions actions);

} // namespace dorvelle
