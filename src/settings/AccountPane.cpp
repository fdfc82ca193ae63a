/*
 * Builds the Account pane from the controller's stored account and region and from the
 * AccountPaneState that the caller keeps across rebuilds. When a draft is present, the fields show
 * it instead of the stored values, so an in-flight or failed sign-in does not reset what the user
 * typed. Sign In / Update and Sign Out only call the caller's actions. The status footnote is the
 * one part refreshed live, through the controller's stateChanged signal.
 */
#include "AccountPane.h"

#include "GlucoseController.h"
#include "PreferencesTab.h"
#include "RowKit.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace dorvelle {

namespace {

QLineEdit* makeField(const QString& name, const QString& placeholder, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // The fixed width keeps both fields aligned in their rows.
    field->setFixedWidth(240);
    field->setFont(uiFont(13));
    return field;
}

} // namespace

QWidget* makeAccountPane(const PaneContext& context, const AccountPaneState& state,
                         AccountPaneActions actions) {
    GlucoseController& controller = context.controller;
    const std::optional<QString> stored = controller.account();
    auto* pane = new PaneStack(paneTitle(PreferencesTab::account),
                               QStringLiteral("Sign into a followed Dexcom account.  Your "
                                              "credentials are stored in your keyring and sent "
                                              "only to Dexcom."));
    SettingsCard* card = pane->addCard();
    if (stored) {
        // The signed-in row appears only when the controller reports a stored account.
        auto* name = new QLabel(*stored);
        name->setObjectName(QStringLiteral("signedInAccount"));
        name->setFont(uiFont(13, QFont::DemiBold));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->addRow(new SettingsRow(QStringLiteral("checkmark.seal.fill"), TileTint::green,
                                     QStringLiteral("Signed in as"), {}, name));
    }
    auto* username = makeField(QStringLiteral("usernameField"), QStringLiteral("Username or email"),
                               state.draft ? state.draft->account : stored.value_or(QString()));
    card->addRow(new SettingsRow(QStringLiteral("person.fill"), TileTint::blue,
                                 QStringLiteral("Username"), {}, username));
    auto* password = makeField(QStringLiteral("passwordField"), QStringLiteral("Password"),
                               state.draft ? state.draft->password : QString());
    password->setEchoMode(QLineEdit::Password);
    card->addRow(new SettingsRow(QStringLiteral("lock.fill"), TileTint::gray,
                                 QStringLiteral("Password"), {}, password));
    const DexcomRegion region =
        state.draft ? state.draft->region : controller.region().value_or(DexcomRegion::us);
    auto* regions = makePopup({regionTitle(DexcomRegion::us), regionTitle(DexcomRegion::ous),
                               regionTitle(DexcomRegion::jp)},
                              static_cast<int>(region));
    regions->setObjectName(QStringLiteral("regionPopup"));
    card->addRow(new SettingsRow(QStringLiteral("globe"), TileTint::teal, QStringLiteral("Region"),
                                 {}, regions));

    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    // In line with the card's drawn edge, 6 points inside its bounds.
    line->setContentsMargins(0, 0, 6, 0);
    line->addStretch(1);
    if (stored) {
        auto* signOut = makeButton(QStringLiteral("Sign Out"));
        signOut->setObjectName(QStringLiteral("signOutButton"));
        // Both buttons are disabled while busy, so no second submission can start during a
        // sign-in.
        signOut->setEnabled(!state.busy);
        QObject::connect(signOut, &QPushButton::clicked, signOut,
                         [signOutAction = actions.signOut] { signOutAction(); });
        line->addWidget(signOut);
    }
    auto* submit = makeButton(stored ? QStringLiteral("Update") : QStringLiteral("Sign In"));
    submit->setObjectName(QStringLiteral("signInButton"));
    submit->setEnabled(!state.busy);
    submit->setDefault(true);
    // The fields are read at click time, not at build time. The raw widget pointers stay valid
    // while the pane owns the widgets.
    const auto send = [username, password, regions, submitAction = actions.submit] {
        submitAction(username->text(), password->text(), regions->currentIndex());
    };
    QObject::connect(submit, &QPushButton::clicked, submit, send);
    // Pressing Return in the password field submits exactly as the button does.
    QObject::connect(password, &QLineEdit::returnPressed, password, send);
    line->addWidget(submit);
    pane->addBlock(buttons);

    // The status follows the controller while the pane is shown (a first refresh after a
    // sign-in, a failing fetch) without rebuilding the fields the user may be typing in.
    auto* status = pane->addFootnote(QString());
    status->setObjectName(QStringLiteral("accountStatus"));
    // state and controller are captured by reference, and stateChanged can call this after
    // makeAccountPane has returned. Both must therefore outlive the status label.
    const auto showStatus = [status, &state, &controller] {
        const auto now = accountStatus(state, controller.state(), controller.account().has_value());
        const bool failure = now && now->failure;
        status->setText(now ? now->text : QString());
        // The line is hidden when there is no status or when its text is empty, such as an error
        // that carries no failure message.
        status->setVisible(now && !now->text.isEmpty());
        // The failure flag is exposed as a dynamic property alongside the palette colour.
        status->setProperty("failure", failure);
        QPalette palette = status->palette();
        const SettingsColors colors = SettingsColors::of(palette);
        palette.setColor(QPalette::WindowText, failure ? colors.failure : colors.secondaryLabel);
        status->setPalette(palette);
    };
    showStatus();
    // status is the context object, so the live updates stop once the footnote is destroyed.
    QObject::connect(&controller, &GlucoseController::stateChanged, status, showStatus);
    return pane;
}

} // namespace dorvelle
