#pragma once

#include <QString>
#include <QStringView>

namespace dorvelle {

// The one error type of the Share layer; its userMessage is what the user reads in the tray,
// the dropdown and the account settings. Thrown and caught by value.
struct DexcomError {
    enum class Kind {
        server,
        network,
        decoding,
        invalidCredentials,
        accountNotFound,
        silentAuthFailure,
        sessionExpired,
        rateLimited,
        notAuthenticated,
    };

    Kind kind = Kind::server;
    // Payload of server.
    QString code;
    QString message;
    // Payload of network and decoding.
    QString detail;

    static DexcomError server(QString code, QString message);
    static DexcomError network(QString detail);
    static DexcomError decoding(QString detail);
    static DexcomError invalidCredentials();
    static DexcomError accountNotFound();
    static DexcomError silentAuthFailure();
    static DexcomError sessionExpired();
    static DexcomError rateLimited();
    static DexcomError notAuthenticated();

    QString userMessage() const;

    bool operator==(const DexcomError&) const = default;
};

// Text that came from the service or the HTTP stack, made fit for a one-line message: line
// breaks and tabs become spaces, every other control character (C0, DEL, C1) becomes U+FFFD so
// no terminal escape survives, and text over 300 characters is cut there and ends in "…".
QString displayableServiceText(QStringView text);

// The case name ("server", "sessionExpired", …), for diagnostics and test output.
QString kindName(DexcomError::Kind kind);

} // namespace dorvelle
