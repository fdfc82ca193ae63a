/*
 * Tests DexcomError's user messages and equality, displayableServiceText, region raw values,
 * application ids, the built-in base URLs, and the DORVELLE_SHARE_URL override with its
 * validation. baseUrl reads the override from the environment on each call, so init and cleanup
 * unset it around every test function. The single-warning test installs countingHandler only
 * around the two baseUrl calls it measures, then puts the previous handler back.
 */
#include "DexcomError.h"
#include "DexcomRegion.h"
#include "ShareTestPrinting.h"

#include <QTest>

using namespace dorvelle;

namespace {

// Written by countingHandler; the test resets warningCount before installing it.
int warningCount = 0;
QString lastWarning;

// Counts only warnings and keeps the last text; every other message is dropped while it is
// installed.
void countingHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        ++warningCount;
        lastWarning = message;
    }
}

} // namespace

class DexcomRegionErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the override before each test so an outside setting or an earlier test cannot change
    // baseUrl results.
    void init() { qunsetenv("DORVELLE_SHARE_URL"); }
    void cleanup() { qunsetenv("DORVELLE_SHARE_URL"); }

    // A server message is shown as given, a missing one becomes a fixed sentence, and network
    // errors keep their detail after a prefix.
    void userMessage_data() {
        QTest::addColumn<DexcomError>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server with message")
            << DexcomError::server(QStringLiteral("X"), QStringLiteral("Service unavailable"))
            << QStringLiteral("Service unavailable");
        QTest::newRow("server without message")
            << DexcomError::server(QStringLiteral("SSO_InternalError"), QString())
            << QStringLiteral("Dexcom server error.");
        QTest::newRow("network") << DexcomError::network(QStringLiteral("Connection refused"))
                                 << QStringLiteral("Network error: Connection refused");
        // The decoding detail is not shown to the user; a fixed sentence replaces it.
        QTest::newRow("decoding hides detail")
            << DexcomError::decoding(QStringLiteral("readings response was not a JSON array"))
            << QStringLiteral("Unexpected response from Dexcom.");
        QTest::newRow("invalidCredentials") << DexcomError::invalidCredentials()
                                            << QStringLiteral("Incorrect username or password.");
        QTest::newRow("accountNotFound")
            << DexcomError::accountNotFound()
            << QStringLiteral("No Dexcom account found for that username.");
        QTest::newRow("silentAuthFailure")
            << DexcomError::silentAuthFailure()
            << QStringLiteral(
                   "Couldn't sign in to Dexcom right now.  Double-check your username and "
                   "password, or try again in a moment.");
        QTest::newRow("sessionExpired") << DexcomError::sessionExpired()
                                        << QStringLiteral("Session expired.  Please try again.");
        QTest::newRow("rateLimited")
            << DexcomError::rateLimited()
            << QStringLiteral("Too many attempts.  Please wait a few minutes.");
        QTest::newRow("notAuthenticated")
            << DexcomError::notAuthenticated() << QStringLiteral("Not signed in.");
    }

    void userMessage() {
        QFETCH(DexcomError, error);
        QFETCH(QString, expected);
        QCOMPARE(error.userMessage(), expected);
    }

    // What the service sends is shown on terminals and in status bars: nothing in it may act
    // on the terminal, and it stays one readable line.
    void serviceTextIsMadeDisplayable_data() {
        // Control characters (ESC, BEL, DEL, C1) and lone surrogates become U+FFFD while the
        // printable text around them stays; line breaks, tabs and U+2028 each become one space.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString fffd(QChar::ReplacementCharacter);
        QTest::newRow("plain") << QStringLiteral("Service unavailable")
                               << QStringLiteral("Service unavailable");
        // Traced: ESC becomes FFFD, "]0;title" stays, BEL and the next ESC become two FFFD, "[2Jx"
        // stays.
        QTest::newRow("escape sequences")
            << QStringLiteral("\x1b]0;title\x07\x1b[2Jx")
            << fffd + QStringLiteral("]0;title") + fffd + fffd + QStringLiteral("[2Jx");
        // CR and LF are two characters, so "\r\n" gives two spaces.
        QTest::newRow("line breaks and tabs")
            << QStringLiteral("a\r\nb\tc\u2028d") << QStringLiteral("a  b c d");
        QTest::newRow("DEL and C1") << QStringLiteral("a\x7f\u009b31m")
                                    << QStringLiteral("a") + fffd + fffd + QStringLiteral("31m");
        // The limit is 300 characters: 300 stay whole; 301 are cut to 300 and an ellipsis is
        // added.
        QTest::newRow("300 characters stay whole") << QString(300, u'x') << QString(300, u'x');
        QTest::newRow("301 characters are cut")
            << QString(301, u'x') << QString(300, u'x') + QStringLiteral("\u2026");
        // A character outside the BMP counts once and is never split.
        QTest::newRow("cut after a surrogate pair")
            << QString(299, u'x') + QStringLiteral("\U0001F600yz")
            << QString(299, u'x') + QStringLiteral("\U0001F600\u2026");
        // A high surrogate with no partner cannot be shown and becomes one replacement character.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << fffd;
    }
    // The same cleaning must reach the text through both server and network user messages.
    void serviceTextIsMadeDisplayable() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(displayableServiceText(text), shown);
        QCOMPARE(DexcomError::server(QStringLiteral("X"), text).userMessage(), shown);
        QCOMPARE(DexcomError::network(text).userMessage(),
                 QStringLiteral("Network error: ") + shown);
    }

    // Equality needs the same case and the same payload: the same code with a different message
    // differs, as does the same text under a different case.
    void equalityComparesCaseAndPayload() {
        QCOMPARE(DexcomError::server(QStringLiteral("A"), QStringLiteral("m")),
                 DexcomError::server(QStringLiteral("A"), QStringLiteral("m")));
        QVERIFY(DexcomError::server(QStringLiteral("A"), QStringLiteral("m")) !=
                DexcomError::server(QStringLiteral("A"), QStringLiteral("n")));
        QVERIFY(DexcomError::server(QStringLiteral("A"), QString()) !=
                DexcomError::server(QStringLiteral("B"), QString()));
        QVERIFY(DexcomError::network(QStringLiteral("x")) !=
                DexcomError::decoding(QStringLiteral("x")));
        QVERIFY(DexcomError::network(QStringLiteral("x")) !=
                DexcomError::network(QStringLiteral("y")));
        QVERIFY(DexcomError::sessionExpired() != DexcomError::rateLimited());
        QVERIFY(DexcomError::server(QString(), QString()) != DexcomError::network(QString()));
    }

    // Raw values match exactly, with no case folding or trimming, and a recognised value must
    // convert back to the same text.
    void regionRawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::newRow("us") << QStringLiteral("us") << true;
        QTest::newRow("ous") << QStringLiteral("ous") << true;
        QTest::newRow("jp") << QStringLiteral("jp") << true;
        QTest::newRow("upper case") << QStringLiteral("US") << false;
        QTest::newRow("padded") << QStringLiteral(" us") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("unknown") << QStringLiteral("eu") << false;
    }

    void regionRawValues() {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        const auto region = dexcomRegionFromRawValue(raw);
        QCOMPARE(region.has_value(), valid);
        if (region) {
            QCOMPARE(rawValue(*region), raw);
        }
    }

    // us and ous share one application id while jp has its own.
    void applicationIds() {
        QCOMPARE(applicationId(DexcomRegion::us),
                 QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18"));
        QCOMPARE(applicationId(DexcomRegion::ous),
                 QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18"));
        QCOMPARE(applicationId(DexcomRegion::jp),
                 QStringLiteral("5b0e7c2a-41d3-4f8e-9a62-0c7d18e3b954"));
    }

    void defaultBaseUrls() {
        QCOMPARE(baseUrl(DexcomRegion::us),
                 QUrl(QStringLiteral("https://share2.dexcom.com/ShareWebServices/Services/")));
        QCOMPARE(baseUrl(DexcomRegion::ous),
                 QUrl(QStringLiteral("https://shareous1.dexcom.com/ShareWebServices/Services/")));
        QCOMPARE(baseUrl(DexcomRegion::jp),
                 QUrl(QStringLiteral("https://share.dexcom.jp/ShareWebServices/Services/")));
    }

    void validateOverride_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char* name, const char* text, bool accepted) {
            QTest::newRow(name) << QString::fromUtf8(text) << accepted;
        };
        row("https any host", "https://share.example.org/ShareWebServices/Services/", true);
        row("https with port and prefix",
            "https://example.org:8443/proxy/ShareWebServices/Services/", true);
        row("http 127.0.0.1", "http://127.0.0.1:41234/ShareWebServices/Services/", true);
        row("http elsewhere in 127/8", "http://127.20.30.40/ShareWebServices/Services/", true);
        row("http localhost", "http://localhost:8080/ShareWebServices/Services/", true);
        row("http ::1", "http://[::1]:8080/ShareWebServices/Services/", true);
        row("http private address", "http://10.0.0.1/ShareWebServices/Services/", false);
        row("http 128.0.0.1", "http://128.0.0.1/ShareWebServices/Services/", false);
        row("http host under 127 name", "http://127.0.0.1.example.org/ShareWebServices/Services/",
            false);
        row("http localhost subdomain", "http://localhost.example.org/ShareWebServices/Services/",
            false);
        // 256 is not a valid octet, so the host is not a loopback address.
        row("http octet overflow", "http://127.0.0.256/ShareWebServices/Services/", false);
        row("missing trailing slash", "https://example.org/ShareWebServices/Services", false);
        row("other path", "https://example.org/api/", false);
        row("query", "https://example.org/ShareWebServices/Services/?x=1", false);
        row("fragment", "https://example.org/ShareWebServices/Services/#x", false);
        row("other scheme", "ftp://127.0.0.1/ShareWebServices/Services/", false);
        row("no scheme", "127.0.0.1/ShareWebServices/Services/", false);
        row("no host", "https:///ShareWebServices/Services/", false);
        row("not a URL", "not a url", false);
    }

    // A result holds either a URL or a non-empty problem, never both; the two comparisons check
    // each half.
    void validateOverride() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const ShareUrlOverride result = validateShareUrlOverride(text);
        QCOMPARE(result.url.has_value(), accepted);
        QCOMPARE(result.problem.isEmpty(), accepted);
    }

    // The override replaces the URL of every region, and baseUrl reads it again on each call.
    void overrideReplacesEveryRegion() {
        qputenv("DORVELLE_SHARE_URL", "http://127.0.0.1:5555/ShareWebServices/Services/");
        for (const DexcomRegion region : allDexcomRegions) {
            QCOMPARE(baseUrl(region),
                     QUrl(QStringLiteral("http://127.0.0.1:5555/ShareWebServices/Services/")));
        }
        // Read afresh: a harness may move the simulator to another port.
        qputenv("DORVELLE_SHARE_URL", "http://127.0.0.1:6666/ShareWebServices/Services/");
        QCOMPARE(baseUrl(DexcomRegion::jp),
                 QUrl(QStringLiteral("http://127.0.0.1:6666/ShareWebServices/Services/")));
    }

    // An override that cannot be used must never send the password to the built-in service
    // instead: there is no service URL at all then.
    void invalidOverrideLeavesNoServiceWithOneWarning() {
        // With the variable unset by init, there is no problem to report.
        QCOMPARE(shareUrlOverrideProblem(), std::nullopt);
        // Plain http to a host that is not loopback, which validation refuses.
        qputenv("DORVELLE_SHARE_URL", "http://share.example.org/ShareWebServices/Services/");
        warningCount = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countingHandler);
        const QUrl first = baseUrl(DexcomRegion::us);
        const QUrl second = baseUrl(DexcomRegion::ous);
        qInstallMessageHandler(previous);
        QCOMPARE(first, QUrl());
        QCOMPARE(second, QUrl());
        // Two lookups with the same bad override give a single warning, not one per call.
        QCOMPARE(warningCount, 1);
        QVERIFY(lastWarning.contains(QStringLiteral("DORVELLE_SHARE_URL")));
        // The problem stays available after the warning and names plain http as the reason.
        const auto problem = shareUrlOverrideProblem();
        QVERIFY(problem);
        QVERIFY2(problem->contains(QLatin1String("plain http")), qPrintable(*problem));
    }
};

QTEST_GUILESS_MAIN(DexcomRegionErrorTest)
#include "DexcomRegionErrorTest.moc"
