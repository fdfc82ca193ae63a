// Support e-mails: the diagnostics block, the mailto address, and what happens when no mail
// program takes it.

#include "SupportContact.h"
#include "SettingsFixture.h"
#include "SupportActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrlQuery>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

// Sets every text field but leaves alertsEnabled and notifications at their defaults, which the
// first test expects to read as "off" and "not asked yet".
SupportContact::Diagnostics sample() {
    SupportContact::Diagnostics d;
    d.appVersion = QStringLiteral("0.1.0");
    d.build = QStringLiteral("abc1234");
    d.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    d.architecture = QStringLiteral("x86_64");
    d.dexcomConnection = QStringLiteral("connected");
    return d;
}

} // namespace

// Covers the text SupportContact builds and the support buttons on the about tab, including the
// fallback when no mail program accepts the mailto URL.
class SupportContactTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The block is compared whole, so any change of wording, line order or separator in
    // diagnosticsBlock must be mirrored here; the second check changes only the two fields sample
    // leaves at default and looks just at the tail.
    void theBlockReportsAlertsAndPermission() {
        const QString block = SupportContact::diagnosticsBlock(sample());
        QCOMPARE(block, QStringLiteral("--- Diagnostics (please keep this) ---\n"
                                       "Dorvelle 0.1.0 (build abc1234, Direct)\n"
                                       "Debian GNU/Linux 12 (bookworm) (x86_64)\n"
                                       "Dexcom connection: connected\n"
                                       "Glucose alerts: off\n"
                                       "Notifications: not asked yet"));
        auto on = sample();
        on.alertsEnabled = true;
        on.notifications = NotificationPermission::denied;
        QVERIFY(SupportContact::diagnosticsBlock(on).endsWith(
            QStringLiteral("Glucose alerts: on\nNotifications: not allowed")));
    }

    // Each row pairs a display state with the short text connectionSummary must give; the
    // rate-limited row keeps a last reading to show that a kept reading still summarises as an
    // error, not as "connected".
    void theConnectionLineNamesWhatWentWrong_data() {
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<QString>("summary");
        const GlucoseReading reading{120, GlucoseTrend::flat, Instant{}};
        QTest::newRow("loaded") << GlucoseDisplayState::loaded(reading)
                                << QStringLiteral("connected");
        QTest::newRow("signed out")
            << GlucoseDisplayState::signedOut() << QStringLiteral("not signed in");
        QTest::newRow("loading") << GlucoseDisplayState::loading() << QStringLiteral("connecting");
        QTest::newRow("rate limited, last reading kept")
            << GlucoseDisplayState::error(DexcomError::rateLimited(), reading)
            << QStringLiteral("error (too many attempts)");
        // The server error's code and message are arbitrary here; the expected summary contains
        // neither, only the kind of error.
        QTest::newRow("server") << GlucoseDisplayState::error(DexcomError::server(
                                       QStringLiteral("X"), QStringLiteral("y")))
                                << QStringLiteral("error (Dexcom server error)");
    }
    void theConnectionLineNamesWhatWentWrong() {
        QFETCH(GlucoseDisplayState, state);
        QFETCH(QString, summary);
        QCOMPARE(SupportContact::connectionSummary(state), summary);
    }

    // The body holds every character with a meaning in a URL query (&, =, +, ?, #, %), a non-ASCII
    // letter and a line break, so a mailto built by plain joining would split or lose parts.
    void delimitersInTheBodyArriveAsText() {
        SupportContact::EmailContent content{
            QStringLiteral("Dorvelle support (v0.1.0)"),
            QStringLiteral("a&b=c+d?e#f 50% \u00e9\nline two: x/y;z")};
        const auto url = SupportContact::mailtoUrl(SupportContact::supportAddress, content);
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("mailto"));
        QCOMPARE(url->path(), SupportContact::supportAddress);
        const QString encoded = url->toString(QUrl::FullyEncoded);
        // Each escape encodes one of those delimiters or the newline; "+" must appear as %2B
        // because many decoders read a bare plus as a space.
        for (const char* escape : {"%26", "%3D", "%2B", "%3F", "%23", "%25", "%0A"}) {
            QVERIFY2(encoded.contains(QLatin1String(escape)), escape);
        }
        const QUrlQuery query(*url);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 content.subject);
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), content.body);
        // Exactly two items shows no delimiter in the body started an extra query item.
        QCOMPARE(query.queryItems().size(), 2);
        // An empty address gives no URL at all rather than a mailto without a recipient.
        QVERIFY(!SupportContact::mailtoUrl(QString(), content));
    }

    // With mailProgramAnswers false the fixture reports that no program took the URL; the attempt
    // must still be recorded in f.opened, the address copied, and one message shown with title and
    // text joined by "|".
    void withoutAMailProgramTheAddressIsCopied() {
        SettingsFixture f;
        f.mailProgramAnswers = false;
        f.open(PreferencesTab::about);
        // Seeds the clipboard with other text so the later comparison proves the address was
        // written now.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QTest::mouseClick(
            f.control<QPushButton>(PreferencesTab::about, QStringLiteral("reportBugButton")),
            Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        const QUrlQuery query(f.opened.first());
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Dorvelle bug report (v0.1.0)"));
        // The fixture is not signed in, so the body's connection line reads "not signed in"; the
        // newlines on both sides pin it as a whole line.
        QVERIFY(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("\nDexcom connection: not signed in\n")));
        QCOMPARE(QGuiApplication::clipboard()->text(), SupportContact::supportAddress);
        QCOMPARE(f.messages,
                 QStringList{QStringLiteral("Couldn\u2019t open your email app|Please email us at "
                                            "support@dorvelle.app - the address has been copied "
                                            "to your clipboard.")});

        // A mail program that takes it: nothing copied, nothing said.
        f.mailProgramAnswers = true;
        // A different seed, so an unchanged clipboard proves the successful open copied nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::mouseClick(
            f.control<QPushButton>(PreferencesTab::about, QStringLiteral("contactSupportButton")),
            Qt::LeftButton);
        QCOMPARE(QUrlQuery(f.opened.last())
                     .queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Dorvelle support (v0.1.0)"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // Still one message: the successful open added none.
        QCOMPARE(f.messages.size(), 1);
    }

    // The scheduler handed to CopyReportButton records each delay and callback instead of starting
    // a timer, so the test decides when each two-second period ends.
    void copyReportSaysCopiedForTwoSecondsFromTheLastClick() {
        struct Pending {
            std::chrono::milliseconds delay;
            std::function<void()> then;
        };
        QList<Pending> pending;
        CopyReportButton button(
            [] {
                return SupportContact::copiedReport(SupportContact::supportAddress,
                                                    SupportContact::bugReport(sample()));
            },
            [&](std::chrono::milliseconds delay, QObject*, std::function<void()> then) {
                pending.append({delay, std::move(then)});
            });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.text(), QStringLiteral("Copied"));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(
            QStringLiteral("To: support@dorvelle.app\nSubject: Dorvelle bug report (v0.1.0)\n\n"
                           "What happened")));
        // A second click schedules its own reset; the button must ignore resets from earlier
        // clicks, which the two callbacks below check in order.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[1].delay, std::chrono::milliseconds(2000));
        // The first click's two seconds end: the second click's are still running.
        pending[0].then();
        QCOMPARE(button.text(), QStringLiteral("Copied"));
        pending[1].then();
        // Only the reset belonging to the latest click puts the label back.
        QCOMPARE(button.text(), QStringLiteral("Copy Report"));
    }
};

QTEST_MAIN(SupportContactTest)
#include "SupportContactTest.moc"
