/*
 * Checks the Share request builders: sign-in by account name, login by account id, and the
 * readings query. Each builder returns a ShareRequest value with method, URL, headers, timeout and
 * body. Region picks the base URL unless DORVELLE_SHARE_URL overrides it, so init and cleanup
 * clear that variable around every test.
 */
#include "ShareRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace dorvelle;

Q_DECLARE_METATYPE(dorvelle::ShareRequest)

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Compared as an ordered list, so header order and exact values both matter.
const Headers expectedHeaders = {
    {"Content-Type", "application/json"},
    {"Accept", "application/json"},
    {"Accept-Encoding", "application/json"},
    {"User-Agent", "Dexcom Share/3.0.2.11 CFNetwork/711.2.23 Darwin/14.0.0"},
};

// QCOMPARE returns from its enclosing function on failure, and that function must return void, so
// the check runs inside a lambda while the helper returns the object.
QJsonObject bodyObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    [&] { QCOMPARE(error.error, QJsonParseError::NoError); }();
    return doc.object();
}

} // namespace

class ShareRequestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clearing the override before and after each test keeps a failed override test from changing
    // the base URL of later ones.
    void init() { qunsetenv("DORVELLE_SHARE_URL"); }
    void cleanup() { qunsetenv("DORVELLE_SHARE_URL"); }

    void signInRequests_data() {
        QTest::addColumn<ShareRequest>("request");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QJsonObject>("body");
        // The password mixes a quote, a backslash, a space, a non-ASCII letter, a newline, a tab
        // and a slash, all of which must survive JSON encoding.
        const QString password = QStringLiteral("p\"a\\ss wörd\n\t/");
        QTest::newRow("authenticate us")
            << authenticateRequest(DexcomRegion::us, QStringLiteral("jane.doe"), password)
            << QStringLiteral("https://share2.dexcom.com/ShareWebServices/Services/General/"
                              "AuthenticatePublisherAccount")
            << QJsonObject{{QStringLiteral("accountName"), QStringLiteral("jane.doe")},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("applicationId"),
                            QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18")}};
        QTest::newRow("login jp")
            << loginRequest(DexcomRegion::jp, QStringLiteral("8f6e0f1c-aaaa"), password)
            << QStringLiteral("https://share.dexcom.jp/ShareWebServices/Services/General/"
                              "LoginPublisherAccountById")
            << QJsonObject{{QStringLiteral("accountId"), QStringLiteral("8f6e0f1c-aaaa")},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("applicationId"),
                            QStringLiteral("5b0e7c2a-41d3-4f8e-9a62-0c7d18e3b954")}};
        // An empty password is still sent as a password field.
        QTest::newRow("login ous")
            << loginRequest(DexcomRegion::ous, QStringLiteral("id"), QString())
            << QStringLiteral("https://shareous1.dexcom.com/ShareWebServices/Services/General/"
                              "LoginPublisherAccountById")
            << QJsonObject{{QStringLiteral("accountId"), QStringLiteral("id")},
                           {QStringLiteral("password"), QString()},
                           {QStringLiteral("applicationId"),
                            QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18")}};
    }

    // Quotes, backslashes and control characters in a password must survive as JSON escapes.
    void signInRequests() {
        QFETCH(ShareRequest, request);
        QFETCH(QString, url);
        QFETCH(QJsonObject, body);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url.toString(QUrl::FullyEncoded), url);
        QCOMPARE(request.headers, expectedHeaders);
        QCOMPARE(request.timeoutSeconds, 30);
        QCOMPARE(bodyObject(request.body), body);
        // The body must be compact JSON: no raw newline, so the password's newline arrives
        // escaped, and no space after colons.
        QVERIFY2(!request.body.contains('\n') && !request.body.contains(": "), request.body);
    }

    // Query values are percent-encoded: space as %20 not +, each delimiter encoded, é as its UTF-8
    // bytes %C3%A9. Numbers pass through unchecked, negatives included.
    void readingsQuery_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("maxCount");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("usual") << QStringLiteral("8f6e0f1c-1234-4bcd-9ef0-0123456789ab")
                               << qint64(1440) << qint64(288)
                               << QByteArray("sessionId=8f6e0f1c-1234-4bcd-9ef0-0123456789ab"
                                             "&minutes=1440&maxCount=288");
        QTest::newRow("delimiters and non-ASCII")
            << QStringLiteral("a b+c&d=e/f?g#h%é") << qint64(5) << qint64(1)
            << QByteArray("sessionId=a%20b%2Bc%26d%3De%2Ff%3Fg%23h%25%C3%A9&minutes=5&maxCount=1");
        QTest::newRow("empty session, negative numbers")
            << QString() << qint64(-1) << qint64(0)
            << QByteArray("sessionId=&minutes=-1&maxCount=0");
    }

    void readingsQuery() {
        QFETCH(QString, sessionId);
        QFETCH(qint64, minutes);
        QFETCH(qint64, maxCount);
        QFETCH(QByteArray, query);
        // The result is checked for presence before use, because the builder may return none.
        const auto request = readingsRequest(DexcomRegion::us, sessionId, minutes, maxCount);
        QVERIFY(request);
        QCOMPARE(request->method, QByteArray("POST"));
        QCOMPARE(request->url.toEncoded(),
                 "https://share2.dexcom.com/ShareWebServices/Services/Publisher/"
                 "ReadPublisherLatestGlucoseValues?" +
                     query);
        QCOMPARE(request->headers, expectedHeaders);
        // Readings go in the query string, so the POST body is an empty JSON object.
        QCOMPARE(request->body, QByteArray("{}"));
    }

    // The override keeps its path prefix and replaces the region's base. General/ and Publisher/
    // follow its trailing slash for both the ous and jp regions.
    void overrideBaseUrlKeepsItsPrefix() {
        qputenv("DORVELLE_SHARE_URL", "http://127.0.0.1:4321/sim/ShareWebServices/Services/");
        QCOMPARE(authenticateRequest(DexcomRegion::ous, QStringLiteral("a"), QStringLiteral("b"))
                     .url.toString(),
                 QStringLiteral("http://127.0.0.1:4321/sim/ShareWebServices/Services/General/"
                                "AuthenticatePublisherAccount"));
        const auto readings = readingsRequest(DexcomRegion::jp, QStringLiteral("s"), 1440, 288);
        QVERIFY(readings);
        QCOMPARE(readings->url.toString(),
                 QStringLiteral(
                     "http://127.0.0.1:4321/sim/ShareWebServices/Services/Publisher/"
                     "ReadPublisherLatestGlucoseValues?sessionId=s&minutes=1440&maxCount=288"));
    }
};

QTEST_GUILESS_MAIN(ShareRequestTest)
#include "ShareRequestTest.moc"
