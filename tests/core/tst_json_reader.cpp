/*
 * Checks the JSON field readers, mostly through one table. A row names a reader, readAs turns that
 * name into a call and its result into text, and the test compares the text or expects
 * FormatError. This lets readers with different return types share one expected column. The rows
 * pin a common rule: null or a missing field gives the default or an absent value, except for
 * required text, and a wrong type is an error except in the text form. Separate tests cover the
 * strict object and bool checks and date parsing.
 */
#include "client/core/api_error.h"
#include "client/core/json_reader.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace tarovel;

namespace {

// The rows' JSON must use this same key, or the reader would see a missing field.
const QString kKey = QStringLiteral("k");
// Stands for an absent optional in the expected column. No row's JSON contains this text, so it
// cannot be mistaken for a value that was read.
const QString kNone = QStringLiteral("<none>");

// Malformed JSON gives an empty object, so a mistyped literal would be tested as a missing field.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Runs one reader on the key "k" and shows its result as text.
QString readAs(const QString &reader, const QJsonObject &obj)
{
    if (reader == u"textForm")
        return readTextForm(obj, kKey, QStringLiteral("dflt"));
    if (reader == u"requiredText")
        return readRequiredText(obj, kKey);
    if (reader == u"optionalText")
        return readOptionalText(obj, kKey).value_or(kNone);
    if (reader == u"bool")
        return readBool(obj, kKey) ? QStringLiteral("true") : QStringLiteral("false");
    // A reader name of its own for the default of true, since the table has no column for
    // defaults.
    if (reader == u"boolDefaultTrue")
        return readBool(obj, kKey, true) ? QStringLiteral("true") : QStringLiteral("false");
    if (reader == u"int")
        return QString::number(readInt(obj, kKey, 42));
    if (reader == u"optionalInt") {
        const auto n = readOptionalInt(obj, kKey);
        return n ? QString::number(*n) : kNone;
    }
    // Only the number of items is shown, so the rows check acceptance and length but not content.
    if (reader == u"objectList")
        return QString::number(readObjectList(obj, kKey).size());
    if (reader == u"optionalObject") {
        const auto o = readOptionalObject(obj, kKey);
        // Compact output drops optional spaces, which lets the expected text be written in one
        // fixed form.
        return o ? QString::fromUtf8(QJsonDocument(*o).toJson(QJsonDocument::Compact)) : kNone;
    }
    // A misspelt reader name in the table aborts the whole run, so it cannot pass as a result. As
    // qFatal does not return, no value is needed after it.
    qFatal("unknown reader");
}

} // namespace

class TestJsonReader : public QObject
{
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void requireObjectRejectsOtherTypes();
    void trueAndFalseAreOnlyJsonBools();
    void parseIsoDateTime_data();
    void parseIsoDateTime();
};

void TestJsonReader::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("expected");

    const QString max = QString::number(std::numeric_limits<qint64>::max());
    const QString min = QString::number(std::numeric_limits<qint64>::min());

    QTest::newRow("text form: missing") << "textForm" << QByteArray("{}") << false << "dflt";
    QTest::newRow("text form: null") << "textForm" << QByteArray(R"({"k":null})") << false << "dflt";
    QTest::newRow("text form: integer") << "textForm" << QByteArray(R"({"k":7})") << false << "7";
    QTest::newRow("text form: fraction") << "textForm" << QByteArray(R"({"k":2.5})") << false << "2.5";
    QTest::newRow("text form: bool") << "textForm" << QByteArray(R"({"k":true})") << false << "true";
    // Lists and objects are written back as compact JSON, so the space after the comma in the
    // input is gone in the expected text.
    QTest::newRow("text form: list") << "textForm" << QByteArray(R"({"k":[1, "a"]})") << false << R"([1,"a"])";
    QTest::newRow("text form: object") << "textForm" << QByteArray(R"({"k":{"a": 1}})") << false << R"({"a":1})";
    QTest::newRow("text form: empty text") << "textForm" << QByteArray(R"({"k":""})") << false << "";

    // In rows where fails is true, the expected column is not looked at.
    QTest::newRow("required text: missing") << "requiredText" << QByteArray("{}") << true << "";
    QTest::newRow("required text: null") << "requiredText" << QByteArray(R"({"k":null})") << true << "";
    QTest::newRow("required text: number") << "requiredText" << QByteArray(R"({"k":7})") << true << "";
    QTest::newRow("required text: text") << "requiredText" << QByteArray(R"({"k":"x"})") << false << "x";

    QTest::newRow("optional text: null") << "optionalText" << QByteArray(R"({"k":null})") << false << kNone;
    QTest::newRow("optional text: empty kept") << "optionalText" << QByteArray(R"({"k":""})") << false << "";
    // Optional covers only missing and null. A value of another type is still an error, so bad
    // data is not hidden as absent.
    QTest::newRow("optional text: number") << "optionalText" << QByteArray(R"({"k":7})") << true << "";
    QTest::newRow("optional text: bool") << "optionalText" << QByteArray(R"({"k":false})") << true << "";

    QTest::newRow("bool: missing") << "bool" << QByteArray("{}") << false << "false";
    QTest::newRow("bool: null keeps default") << "boolDefaultTrue" << QByteArray(R"({"k":null})") << false << "true";
    // Together with the row above, this separates a given false from no value: null keeps the
    // default of true, false replaces it.
    QTest::newRow("bool: false over default") << "boolDefaultTrue" << QByteArray(R"({"k":false})") << false << "false";
    QTest::newRow("bool: true") << "bool" << QByteArray(R"({"k":true})") << false << "true";
    QTest::newRow("bool: text true") << "bool" << QByteArray(R"({"k":"true"})") << true << "";
    QTest::newRow("bool: one") << "bool" << QByteArray(R"({"k":1})") << true << "";

    QTest::newRow("int: missing") << "int" << QByteArray("{}") << false << "42";
    QTest::newRow("int: null") << "int" << QByteArray(R"({"k":null})") << false << "42";
    QTest::newRow("int: fraction cut") << "int" << QByteArray(R"({"k":2.9})") << false << "2";
    // The fraction is cut toward zero: -2.5 gives -2, where rounding down would give -3.
    QTest::newRow("int: negative toward zero") << "int" << QByteArray(R"({"k":-2.5})") << false << "-2";
    // This is 2^53 + 1, which a double cannot hold and would round to 9007199254740992. The row
    // fails if the value passes through a double on its way.
    QTest::newRow("int: exact large") << "int" << QByteArray(R"({"k":9007199254740993})") << false
                                      << "9007199254740993";
    QTest::newRow("int: too large clamps") << "int" << QByteArray(R"({"k":1e30})") << false << max;
    // One more than the largest qint64. That maximum itself rounds to 2^63 as a double, so a check
    // for "greater than" made in doubles would miss this value, and converting it unchecked is
    // undefined in C++.
    QTest::newRow("int: 2^63 clamps") << "int" << QByteArray(R"({"k":9223372036854775808})") << false << max;
    QTest::newRow("int: too small clamps") << "int" << QByteArray(R"({"k":-1e30})") << false << min;
    QTest::newRow("int: text") << "int" << QByteArray(R"({"k":"3"})") << true << "";
    QTest::newRow("int: bool") << "int" << QByteArray(R"({"k":true})") << true << "";
    QTest::newRow("optional int: null") << "optionalInt" << QByteArray(R"({"k":null})") << false << kNone;
    QTest::newRow("optional int: list") << "optionalInt" << QByteArray(R"({"k":[1]})") << true << "";

    QTest::newRow("object list: missing") << "objectList" << QByteArray("{}") << false << "0";
    QTest::newRow("object list: two") << "objectList" << QByteArray(R"({"k":[{}, {"a":1}]})") << false << "2";
    // One bad item fails the whole list; it is not skipped with the good one kept.
    QTest::newRow("object list: non-object item") << "objectList" << QByteArray(R"({"k":[{}, 1]})") << true << "";
    QTest::newRow("object list: not a list") << "objectList" << QByteArray(R"({"k":{}})") << true << "";

    QTest::newRow("optional object: null") << "optionalObject" << QByteArray(R"({"k":null})") << false << kNone;
    QTest::newRow("optional object: object") << "optionalObject" << QByteArray(R"({"k":{"a":1}})") << false
                                             << R"({"a":1})";
    QTest::newRow("optional object: list") << "optionalObject" << QByteArray(R"({"k":[]})") << true << "";
}

void TestJsonReader::readers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(QString, expected);

    const QJsonObject obj = objectOf(json);
    if (fails) {
        // A try block is used instead of QVERIFY_THROWS_EXCEPTION because the exception's detail
        // is examined too. If nothing is thrown, QFAIL reports what was read.
        try {
            const QString got = readAs(reader, obj);
            QFAIL(qPrintable(QStringLiteral("read succeeded with ") + got));
        } catch (const FormatError &e) {
            // The detail names the key so a log shows which field was wrong.
            QVERIFY2(e.detail().contains(kKey), qPrintable(e.detail()));
        }
    } else {
        QCOMPARE(readAs(reader, obj), expected);
    }
}

void TestJsonReader::requireObjectRejectsOtherTypes()
{
    QCOMPARE(requireObject(QJsonObject{{"a", 1}}, QStringLiteral("answer")).value("a").toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(FormatError, requireObject(QJsonValue(QJsonArray{}), QStringLiteral("answer")));
    // Text that happens to contain JSON is not parsed; only a real object value passes.
    QVERIFY_THROWS_EXCEPTION(FormatError, requireObject(QJsonValue(QStringLiteral("{}")), QStringLiteral("answer")));
    QVERIFY_THROWS_EXCEPTION(FormatError, requireObject(QJsonValue(), QStringLiteral("answer")));
}

void TestJsonReader::trueAndFalseAreOnlyJsonBools()
{
    QVERIFY(isJsonTrue(true));
    QVERIFY(!isJsonTrue(QStringLiteral("true")));
    QVERIFY(!isJsonTrue(1));
    QVERIFY(isJsonFalse(false));
    // Null and undefined are not false, so a caller can tell a flag that was switched off from one
    // that was not sent.
    QVERIFY(!isJsonFalse(QJsonValue()));
    QVERIFY(!isJsonFalse(QJsonValue(QJsonValue::Undefined)));
    QVERIFY(!isJsonFalse(0));
    QVERIFY(!isJsonFalse(QStringLiteral("false")));
}

void TestJsonReader::parseIsoDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");   // invalid: none
    // Needed because QDateTime equality compares instants only. Rows without a valid date leave it
    // unused.
    QTest::addColumn<int>("offsetSeconds");

    // The 12600 here and in the next row is the local offset, so these rows pass only where local
    // time was 3 h 30 min ahead of UTC on that date.
    QTest::newRow("bare date is local midnight")
        << "2024-03-01" << QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime) << 12600;
    QTest::newRow("no zone is local")
        << "2024-03-01T10:20:30" << QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::LocalTime) << 12600;
    QTest::newRow("Z with milliseconds")
        << "2024-03-01T10:20:30.250Z" << QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 250), Qt::UTC) << 0;
    // 10:20:30 at +02:00 is 08:20:30 UTC. The instant would match after a conversion to UTC as
    // well; only the 7200 shows that the written offset survives.
    QTest::newRow("offset kept")
        << "2024-03-01T10:20:30+02:00" << QDateTime(QDate(2024, 3, 1), QTime(8, 20, 30), Qt::UTC) << 7200;
    QTest::newRow("garbage") << "yesterday" << QDateTime() << 0;
    QTest::newRow("empty") << "" << QDateTime() << 0;
    // The shape is right but the month does not exist, and the result is absent, with no rollover
    // into the next year.
    QTest::newRow("month 13") << "2024-13-01" << QDateTime() << 0;
}

void TestJsonReader::parseIsoDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(int, offsetSeconds);

    // The namespace is spelled out because the test method has the same name and would hide the
    // function inside this class.
    const std::optional<QDateTime> parsed = tarovel::parseIsoDateTime(text);
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed) {
        QCOMPARE(*parsed, expected);
        QCOMPARE(parsed->offsetFromUtc(), offsetSeconds);
    }
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
