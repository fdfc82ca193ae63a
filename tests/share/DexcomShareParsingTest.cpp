/*
 * Runs the Share response parsers through Qt data-driven tests. Each *_data slot builds a table of
 * named rows, and the slot of the same name fetches one row at a time and compares the parser's
 * answer with it. Identifier bodies become optional strings, and reading arrays become lists of
 * glucose readings or a decoding error. Single objects become optional readings, date text becomes
 * instants, and failed HTTP answers become error values. The reading slot also feeds each object
 * through the array parser, so both paths are held to one answer.
 */
#include "DexcomShareParsing.h"
#include "ShareTestPrinting.h"

#include <QJsonDocument>
#include <QTest>

#include <chrono>

using namespace dorvelle;
using namespace dorvelle::DexcomShareParsing;

namespace {

using Readings = QList<GlucoseReading>;

// The shareDate test compares an instant's count against milliseconds times 1000, so the instant
// built here counts a thousand ticks per millisecond.
Instant unixMs(qint64 ms) {
    return Instant{std::chrono::milliseconds{ms}};
}

// Arguments follow the reading's field order: value, trend, then the WT time in Unix milliseconds.
GlucoseReading makeReading(qint64 value, GlucoseTrend trend, qint64 ms) {
    return GlucoseReading{value, trend, unixMs(ms)};
}

// Reads the text as a JSON document and takes its object; a document that is not a valid object
// gives an empty object.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// 2023-11-14 22:13:20 UTC.
constexpr qint64 nov2023 = 1700000000000;

} // namespace

// These declarations let the optional types travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<GlucoseReading>)

class DexcomShareParsingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A body that is exactly one JSON string is returned as decoded, with inner white space kept.
    // Any other body falls back to its raw UTF-8 text, with white space and quote marks stripped
    // from both ends; for example "\t\"abc\r\n" trims to "abc". Bodies that come out empty, and
    // the all-zero identifier in quoted or bare form, give no identifier.
    void identifier_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("expected");
        // Wraps UTF-8 text in an optional so that rows read like the identifier they expect.
        const auto id = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        const std::optional<QString> none;
        QTest::newRow("JSON string") << QByteArray("\"abc\"") << id("abc");
        QTest::newRow("JSON string with white space") << QByteArray(" \r\n\"abc\"\n") << id("abc");
        QTest::newRow("JSON string kept as decoded") << QByteArray("\" abc \"") << id(" abc ");
        QTest::newRow("JSON escapes") << QByteArray("\"a\\\"b\\u00e9\"") << id("a\"bé");
        QTest::newRow("real identifier") << QByteArray("\"8f6e0f1c-1234-4bcd-9ef0-0123456789ab\"")
                                         << id("8f6e0f1c-1234-4bcd-9ef0-0123456789ab");
        QTest::newRow("bare text") << QByteArray("abc") << id("abc");
        QTest::newRow("bare text trimmed") << QByteArray("\t\"abc\r\n") << id("abc");
        QTest::newRow("inner quotes kept") << QByteArray("\"a\"b\" x") << id("a\"b\" x");
        // The last byte is not valid UTF-8, so it decodes to the replacement character U+FFFD,
        // written here as its UTF-8 bytes.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("ab\xff") << id("ab\xef\xbf\xbd");
        QTest::newRow("JSON string of all zeros")
            << QByteArray("\"00000000-0000-0000-0000-000000000000\"") << none;
        QTest::newRow("bare all zeros")
            << QByteArray("00000000-0000-0000-0000-000000000000\n") << none;
        QTest::newRow("empty JSON string") << QByteArray("\"\"") << none;
        QTest::newRow("empty body") << QByteArray() << none;
        QTest::newRow("only quotes and white space") << QByteArray(" \"\" \r\n\"") << none;
        // Two strings, or an array, are not one JSON string, so the fallback keeps the text and
        // strips only the outermost quote marks.
        QTest::newRow("two JSON strings are text") << QByteArray("\"a\",\"b\"") << id("a\",\"b");
        QTest::newRow("array is text") << QByteArray("[\"abc\"]") << id("[\"abc\"]");
        // The JSON reader's tolerance: raw control characters and unknown escapes are text.
        QTest::newRow("raw control character") << QByteArray("\"a\x01b\"") << id("a\x01b");
        QTest::newRow("unknown escape") << QByteArray("\"\\q\\u0041\"") << id("qA");
        // The UTF-8 byte order mark is dropped both inside the JSON string and before it.
        QTest::newRow("byte order mark inside the string dropped") << QByteArray("\"\xEF\xBB\xBF"
                                                                                 "abc\"")
                                                                   << id("abc");
        QTest::newRow("byte order mark before the string dropped")
            << QByteArray("\xEF\xBB\xBF\"abc\"") << id("abc");
        QTest::newRow("string and colon are text") << QByteArray("\"a\":]") << id("a\":]");
        QTest::newRow("bad escape is text") << QByteArray("\"a\\u12\"") << id("a\\u12");
    }

    // Compares the optional result directly, so a wrong value and a wrong presence both fail the
    // row.
    void identifier() {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(parseIdentifier(body), expected);
    }

    // A row either expects a list of readings or, with fails set, a decoding error and an empty
    // list.
    void readings_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Readings>("expected");
        // Registers a row that must parse to the given readings.
        const auto ok = [](const char* name, const char* body, Readings expected) {
            QTest::newRow(name) << QByteArray(body) << false << expected;
        };
        // Registers a row that must throw, with an empty expected list as filler.
        const auto fails = [](const char* name, const char* body) {
            QTest::newRow(name) << QByteArray(body) << true << Readings{};
        };
        ok("empty array", "[]", {});
        ok("one reading", R"j([{"Value":120,"Trend":"Flat","WT":"Date(1700000000000)"}])j",
           {makeReading(120, GlucoseTrend::flat, nov2023)});
        // Answer shaped like the service's own: only WT sets the time, the offset in DT plays no
        // part, and answer order is kept.
        ok("service answer",
           R"j([{"WT":"Date(1745081013817)","ST":"Date(1745081013817)",)j"
           R"j("DT":"Date(1745081013817-0400)","Value":224,"Trend":"Flat"},)j"
           R"j({"WT":"Date(1745080713817)","ST":"Date(1745080713817)",)j"
           R"j("DT":"Date(1745080713817-0400)","Value":230,"Trend":"FortyFiveDown"}])j",
           {makeReading(224, GlucoseTrend::flat, 1745081013817),
            makeReading(230, GlucoseTrend::fortyFiveDown, 1745080713817)});
        // Older answers wrap the date in slashes and give the trend as a number; 4 maps to flat.
        ok("older answer", R"j([{"WT":"/Date(1426292039000)/","Value":98,"Trend":4}])j",
           {makeReading(98, GlucoseTrend::flat, 1426292039000)});
        // Readings are neither sorted nor de-duplicated: the list mirrors the array element for
        // element.
        ok("order and duplicates kept",
           R"j([{"Value":1,"WT":"Date(2000)"},{"Value":2,"WT":"Date(1000)"},)j"
           R"j({"Value":1,"WT":"Date(2000)"}])j",
           {makeReading(1, GlucoseTrend::none, 2000), makeReading(2, GlucoseTrend::none, 1000),
            makeReading(1, GlucoseTrend::none, 2000)});
        // Objects with a text Value, a missing WT or no fields are dropped without failing the
        // answer; only the last object survives.
        ok("bad objects skipped",
           R"j([{"Value":"120","WT":"Date(1000)"},{"Value":120},{},)j"
           R"j({"Value":5,"WT":"Date(3000)"}])j",
           {makeReading(5, GlucoseTrend::none, 3000)});
        // The top level has to be an array, and a single element that is not an object fails the
        // whole answer, even beside a good reading.
        fails("empty object", "{}");
        fails("array of a number", "[1]");
        fails("object among non-objects", R"j([{"Value":5,"WT":"Date(3000)"},null])j");
        fails("empty body", "");
        fails("truncated", R"j([{"Value":5,"WT":"Date(3000)"})j");
        fails("error envelope", R"j({"Code":"SessionIdNotFound","Message":"x"})j");
        fails("JSON string", "\"abc\"");
        fails("HTML", "<html><body>502 Bad Gateway</body></html>");
        // The JSON reader refuses numbers beyond double range outright.
        fails("number beyond double range", R"j([{"Value":1e400,"WT":"Date(1000)"}])j");

        // The tolerance of the JSON reader the app has always used, and its limits; every value
        // counts, also those no reading uses.
        ok("lenient numbers", R"j([{"Value":5.,"WT":"Date(3000)","A":-.5,"B":.5e1,"C":-0}])j",
           {makeReading(5, GlucoseTrend::none, 3000)});
        // The tab inside "Date(3000)\t" is accepted by the JSON reader and ignored by the date
        // parser, because text after the closing parenthesis does not count.
        ok("raw control characters inside strings",
           "[{\"Value\":5,\"Trend\":\"Flat\",\"WT\":\"Date(3000)\t\",\"X\":\"a\x01\\\x02\"}]",
           {makeReading(5, GlucoseTrend::flat, 3000)});
        ok("unknown escapes stand for their character",
           R"j([{"\Value":5,"Tr\u0065nd":"\Flat","WT":"Date(3000)","X":"\uD800"}])j",
           {makeReading(5, GlucoseTrend::flat, 3000)});
        // Value 5, WT Date(3000) and Trend "x" win, so the trend falls back to none.
        ok("last duplicate key counts",
           R"j([{"Value":"x","Value":5,"WT":"Date(1000)","WT":"Date(3000)","Trend":4,"Trend":"x"}])j",
           {makeReading(5, GlucoseTrend::none, 3000)});
        ok("byte order mark", "\xEF\xBB\xBF[{\"Value\":5,\"WT\":\"Date(3000)\"}]",
           {makeReading(5, GlucoseTrend::none, 3000)});
        // The byte order mark at the start of a key becomes part of that key, so no Value is found
        // and the object is skipped, leaving an empty list rather than an error.
        ok("byte order mark belongs to a key", "[{\"\xEF\xBB\xBFValue\":5,\"WT\":\"Date(3000)\"}]",
           {});
        ok("byte order mark dropped from a string",
           "[{\"Value\":5,\"Trend\":\"\xEF\xBB\xBF"
           "Flat\",\"WT\":\"Date(3000)\"}]",
           {makeReading(5, GlucoseTrend::flat, 3000)});
        // Each of these rows breaks the JSON in a field no reading uses, and each still fails the
        // whole answer.
        fails("number that underflows", R"j([{"Value":5,"WT":"Date(3000)","X":1e-400}])j");
        fails("leading zero", R"j([{"Value":5,"WT":"Date(3000)","X":01}])j");
        fails("short unicode escape", R"j([{"Value":5,"WT":"Date(3000)","X":"\u12"}])j");
        fails("misspelt literal", R"j([{"Value":5,"WT":"Date(3000)","X":nul}])j");
        fails("form feed is no white space", "[\f{\"Value\":5,\"WT\":\"Date(3000)\"}]");
        fails("colon after a string in an array",
              R"j([{"Value":5,"WT":"Date(3000)","X":["a":1]}])j");
        fails("trailing bracket", R"j([{"Value":5,"WT":"Date(3000)"}]])j");
        fails("second document", R"j([{"Value":5,"WT":"Date(3000)"}] [])j");
        // The outer array and the reading object take two levels, so nested(1024) places 1022
        // empty brackets inside X.
        const auto nested = [](int levels) {
            // levels counts the outer array and the reading object
            return "[{\"Value\":5,\"WT\":\"Date(3000)\",\"X\":" + QByteArray(levels - 2, '[') +
                   QByteArray(levels - 2, ']') + "}]";
        };
        // 1024 levels is the deepest the reader takes; one more fails.
        QTest::newRow("1024 levels")
            << nested(1024) << false << Readings{makeReading(5, GlucoseTrend::none, 3000)};
        QTest::newRow("1025 levels") << nested(1025) << true << Readings{};
    }

    // Any throw must be the exact decoding error for a non-array answer, whatever the fault in the
    // JSON.
    void readings() {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(Readings, expected);
        try {
            const Readings result = parseReadings(body);
            // Reaching here means nothing was thrown, which fails rows that expect an error.
            QVERIFY2(!fails, "expected a decoding error");
            QCOMPARE(result, expected);
        } catch (const DexcomError& e) {
            // The user message shows in the test log when a row that ought to succeed throws.
            QVERIFY2(fails, qPrintable(e.userMessage()));
            QCOMPARE(
                e, DexcomError::decoding(QStringLiteral("readings response was not a JSON array")));
        }
    }

    // Deep nesting of 100000 levels must also surface as a DexcomError, as the 1025-level row
    // does.
    void deepNestingIsADecodingError() {
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QVERIFY_THROWS_EXCEPTION(DexcomError, parseReadings(deep));
    }

    // Each row is one reading object with the reading it gives, or none when it gives no reading.
    void reading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<GlucoseReading>>("expected");
        const auto row = [](const char* name, const char* json, std::optional<GlucoseReading> r) {
            QTest::newRow(name) << QByteArray(json) << r;
        };
        const std::optional<GlucoseReading> none;
        // Expected readings here all carry the nov2023 time.
        const auto at = [](qint64 value, GlucoseTrend trend) {
            return std::optional(makeReading(value, trend, nov2023));
        };
        const auto t = GlucoseTrend::none;
        // Value
        row("integer", R"j({"Value":120,"WT":"Date(1700000000000)"})j", at(120, t));
        row("integral double", R"j({"Value":120.0,"WT":"Date(1700000000000)"})j", at(120, t));
        // Halves round away from zero: 120.5 gives 121, -0.5 gives -1 and -2.5 gives -3.
        row("half rounds up", R"j({"Value":120.5,"WT":"Date(1700000000000)"})j", at(121, t));
        row("below half", R"j({"Value":120.49,"WT":"Date(1700000000000)"})j", at(120, t));
        row("negative half", R"j({"Value":-0.5,"WT":"Date(1700000000000)"})j", at(-1, t));
        row("negative 2.5", R"j({"Value":-2.5,"WT":"Date(1700000000000)"})j", at(-3, t));
        row("exponent form", R"j({"Value":1.2e2,"WT":"Date(1700000000000)"})j", at(120, t));
        // The largest qint64 passes exactly, while one more gives no reading instead of wrapping
        // around.
        row("largest integer", R"j({"Value":9223372036854775807,"WT":"Date(1700000000000)"})j",
            at(9223372036854775807, t));
        row("beyond 64 bits", R"j({"Value":9223372036854775808,"WT":"Date(1700000000000)"})j",
            none);
        // Doubles far outside the integer range, either sign, give no reading.
        row("huge double", R"j({"Value":1e300,"WT":"Date(1700000000000)"})j", none);
        row("huge negative", R"j({"Value":-1e300,"WT":"Date(1700000000000)"})j", none);
        // Value must be a JSON number; text, null, arrays and a missing key all give none.
        row("text value", R"j({"Value":"120","WT":"Date(1700000000000)"})j", none);
        row("null value", R"j({"Value":null,"WT":"Date(1700000000000)"})j", none);
        row("array value", R"j({"Value":[120],"WT":"Date(1700000000000)"})j", none);
        row("missing value", R"j({"WT":"Date(1700000000000)"})j", none);
        // Trend
        const auto trendRow = [&](const char* name, const char* trend, GlucoseTrend expected) {
            const QByteArray json =
                QByteArray(R"j({"Value":1,"WT":"Date(1700000000000)","Trend":)j") + trend + '}';
            QTest::newRow(name) << json << at(1, expected);
        };
        // Whole numbers from 0 to 9 map to trends; anything outside that range, a fraction or a
        // huge number gives none.
        trendRow("trend number", "4", GlucoseTrend::flat);
        trendRow("trend 0", "0", GlucoseTrend::none);
        trendRow("trend 9", "9", GlucoseTrend::rateOutOfRange);
        trendRow("trend 10", "10", GlucoseTrend::none);
        trendRow("trend 12", "12", GlucoseTrend::none);
        trendRow("trend negative", "-1", GlucoseTrend::none);
        trendRow("trend fraction", "4.5", GlucoseTrend::none);
        trendRow("trend huge", "1e300", GlucoseTrend::none);
        // Trend names match case-sensitively: "FortyFiveUp" is recognised, "flat" is not.
        trendRow("trend name", "\"FortyFiveUp\"", GlucoseTrend::fortyFiveUp);
        trendRow("trend name lower case", "\"flat\"", GlucoseTrend::none);
        trendRow("trend unknown name", "\"Sideways\"", GlucoseTrend::none);
        trendRow("trend null", "null", GlucoseTrend::none);
        trendRow("trend object", "{}", GlucoseTrend::none);
        // WT
        row("missing WT", R"j({"Value":1,"ST":"Date(1700000000000)"})j", none);
        row("WT number", R"j({"Value":1,"WT":1700000000000})j", none);
        row("WT unreadable", R"j({"Value":1,"WT":"yesterday"})j", none);
        row("WT out of range", R"j({"Value":1,"WT":"Date(99999999999999999999999)"})j", none);
    }

    // Wrapping the object in brackets yields a one-element list, or an empty list when the object
    // is rejected.
    void reading() {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<GlucoseReading>, expected);
        QCOMPARE(parseReading(object(json.constData())), expected);
        // An answer of that one object gives the same.
        QCOMPARE(parseReadings('[' + json + ']'), expected ? Readings{*expected} : Readings{});
    }

    // Accepted: an optional leading slash pair, then "Date(", an optional sign and at least one
    // ASCII digit. The digits are read as milliseconds, and anything after them up to the closing
    // parenthesis is ignored, along with any later text. So "Date(-0500)" reads as -500 ms.
    void shareDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expectedMs");
        const auto row = [](const char* name, const char* text, std::optional<qint64> ms) {
            QTest::newRow(name) << QString::fromUtf8(text) << ms;
        };
        const std::optional<qint64> none;
        row("plain", "Date(1700000000000)", nov2023);
        row("slashes", "/Date(1700000000000)/", nov2023);
        row("positive offset ignored", "Date(1700000000000+0100)", nov2023);
        row("negative offset ignored", "Date(1700000000000-0500)", nov2023);
        row("fraction ignored", "Date(1700000000000.75)", nov2023);
        row("leading zeros", "Date(0001700000000000)", nov2023);
        row("explicit plus", "Date(+1000)", 1000);
        row("before the epoch", "Date(-86400000)", -86400000);
        row("zero", "Date(0)", 0);
        row("year 2100", "Date(4102444800000)", 4102444800000);
        // Only the first parenthesised group counts.
        row("second pair ignored", "Date(1000)(2000)", 1000);
        row("offset only", "Date(-0500)", -500);
        row("empty", "Date()", none);
        row("no parentheses", "1700000000000", none);
        row("no closing", "Date(1700000000000", none);
        row("closing first", ")Date(1700000000000)", none);
        // No white space may come before the sign or the digits.
        row("space first", "Date( 1000)", none);
        row("letters", "Date(abc)", none);
        row("sign alone", "Date(-)", none);
        row("two signs", "Date(+-5)", none);
        // Digits from other scripts, including those beyond the Basic Multilingual Plane, are
        // refused even though Unicode classes them as digits.
        row("other script digits", "Date(\u0661\u0662\u0663)", none);
        row("mixed script digits", "Date(12\u0663)", none);
        row("digit beyond the BMP", "Date(12\U0001D7CE)", none);
        row("zeros only", "Date(-000)", 0);
        row("beyond any instant", "Date(99999999999999999999999)", none);
        // 9223372036854775807 fits in qint64 yet still gives no instant.
        row("beyond 64 bits", "Date(9223372036854775807)", none);
        row("long digit run", "Date(100000000000000000000000000000000000000000000000000000000)",
            none);
        row("empty text", "", none);
    }

    // Presence is checked first. Then the count is compared in ticks: nov2023 ms must show as
    // 1700000000000000.
    void shareDate() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expectedMs);
        const std::optional<Instant> parsed = parseShareDate(text);
        QCOMPARE(parsed.has_value(), expectedMs.has_value());
        if (parsed) {
            QCOMPARE(parsed->time_since_epoch().count(), *expectedMs * 1000);
        }
    }

    // A recognised Code maps to its own error whatever the status. Status 429 with no recognised
    // code gives rateLimited. Everything else gives a server error carrying Code and Message, and
    // both are empty when the body is no readable object or Code is not a string.
    void classify_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<DexcomError>("expected");
        // Builds a compact Code/Message envelope with QJsonDocument, so the message text is
        // escaped properly.
        const auto env = [](const char* code, const char* message) {
            return QJsonDocument(
                       QJsonObject{{QStringLiteral("Code"), QString::fromUtf8(code)},
                                   {QStringLiteral("Message"), QString::fromUtf8(message)}})
                .toJson(QJsonDocument::Compact);
        };
        const auto server = [](const char* code, const char* message) {
            return DexcomError::server(QString::fromUtf8(code), QString::fromUtf8(message));
        };
        QTest::newRow("session not found")
            << 500
            << QByteArray(R"j({"Code":"SessionIdNotFound",)j"
                          R"j("Message":"Failed to find session object. [SessionId = 1]",)j"
                          "\"SubCode\":\"<OnlineException DateThrownLocal=\\\"x\\\" />\","
                          R"j("TypeName":"FaultException"})j")
            << DexcomError::sessionExpired();
        QTest::newRow("session not valid")
            << 500 << env("SessionNotValid", "") << DexcomError::sessionExpired();
        QTest::newRow("account not found")
            << 500 << env("SSO_AuthenticateAccountNotFound", "m") << DexcomError::accountNotFound();
        QTest::newRow("password invalid")
            << 500 << env("AccountPasswordInvalid", "m") << DexcomError::invalidCredentials();
        QTest::newRow("SSO password invalid") << 500 << env("SSO_AuthenticatePasswordInvalid", "m")
                                              << DexcomError::invalidCredentials();
        QTest::newRow("max attempts")
            << 500 << env("SSO_AuthenticateMaxAttemptsExceeded", "m") << DexcomError::rateLimited();
        // The misspelt form of the max-attempts code is recognised too.
        QTest::newRow("max attempts misspelt")
            << 500 << env("SSO_AuthenticateMaxAttemptsExceeed", "m") << DexcomError::rateLimited();
        // SSO_InternalError counts as invalid credentials only with the message cased as here;
        // other messages stay a server error.
        QTest::newRow("internal error, cannot authenticate")
            << 500 << env("SSO_InternalError", "Cannot Authenticate by AccountName")
            << DexcomError::invalidCredentials();
        QTest::newRow("internal error, phrase case differs")
            << 500 << env("SSO_InternalError", "cannot authenticate")
            << server("SSO_InternalError", "cannot authenticate");
        // SSO_InternalError is a recognised code, so even at 429 it stays a server error instead
        // of turning into rateLimited.
        QTest::newRow("internal error with 429 stays server")
            << 429 << env("SSO_InternalError", "busy") << server("SSO_InternalError", "busy");
        QTest::newRow("code compared case-sensitively")
            << 500 << env("sessionidnotfound", "m") << server("sessionidnotfound", "m");
        QTest::newRow("recognised code beats 429")
            << 429 << env("SessionIdNotFound", "") << DexcomError::sessionExpired();
        QTest::newRow("429 empty body") << 429 << QByteArray() << DexcomError::rateLimited();
        QTest::newRow("429 unknown code")
            << 429 << env("Throttled", "slow down") << DexcomError::rateLimited();
        QTest::newRow("500 empty body") << 500 << QByteArray() << server("", "");
        QTest::newRow("unknown code keeps both") << 503 << env("Maintenance", "Service unavailable")
                                                 << server("Maintenance", "Service unavailable");
        QTest::newRow("HTML") << 502 << QByteArray("<html>Bad Gateway</html>") << server("", "");
        QTest::newRow("array body")
            << 500 << QByteArray(R"j(["SessionIdNotFound"])j") << server("", "");
        // Null Code or Message fields read as empty strings.
        QTest::newRow("null fields")
            << 500 << QByteArray(R"j({"Code":null,"Message":null})j") << server("", "");
        QTest::newRow("message only")
            << 500 << QByteArray(R"j({"Message":"Down"})j") << server("", "Down");
        // A Code that is not a string drops the whole envelope, Message included.
        QTest::newRow("code of wrong type spoils the envelope")
            << 500 << QByteArray(R"j({"Code":42,"Message":"x"})j") << server("", "");
        QTest::newRow("escaped key") << 500 << QByteArray(R"j({"C\u006fde":"SessionIdNotFound"})j")
                                     << DexcomError::sessionExpired();
        QTest::newRow("last duplicate counts")
            << 500 << QByteArray(R"j({"Code":"SessionIdNotFound","Code":"Other"})j")
            << server("Other", "");
        QTest::newRow("raw control character in the message")
            << 500 << QByteArray("{\"Code\":\"X\",\"Message\":\"a\nb\"}") << server("X", "a\nb");
        // One unreadable value anywhere fails the whole parse, so the recognised Code is lost as
        // well.
        QTest::newRow("unreadable value elsewhere spoils the envelope")
            << 500 << QByteArray(R"j({"Code":"SessionIdNotFound","X":1e400})j") << server("", "");
        QTest::newRow("truncated envelope")
            << 500 << QByteArray(R"j({"Code":"SessionIdNotFound")j") << server("", "");
    }

    // Compares whole error values, so kind, code and message all have to match.
    void classify() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(DexcomError, expected);
        QCOMPARE(classifyFailure(status, body), expected);
    }
};

QTEST_GUILESS_MAIN(DexcomShareParsingTest)
#include "DexcomShareParsingTest.moc"
