/*
 * Pins down the binary format that StandardCodec writes and reads, and the input it must refuse.
 * Values go out through encodeValue, come back through decodeValue and are compared with the
 * original by strictlyEqual, which is tighter than QVariant's own comparison. Fixed byte strings
 * then hold the layout, since a round trip alone would also pass if encoder and decoder changed
 * together. Hand-built bytes with short, oversized or misplaced parts must end in an error result.
 * Method calls, a name followed by an argument, and envelopes, a success value or an error, go
 * through the same steps.
 */
#include "engine/standard_codec.h"

#include <QDateTime>
#include <QPoint>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <limits>

using engine::MethodCall;
using engine::MethodResponse;
using engine::StandardCodec;

namespace {

// QVariant's own == treats int 5 and qlonglong 5 as equal; the codec must not.
bool strictlyEqual(const QVariant &a, const QVariant &b)
{
    // Type ids come first, so int 5 against qlonglong 5 ends here with false and the cases below
    // can convert both sides alike.
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        // Elements go through this function again; the list's own == would fall back on QVariant's
        // loose comparison.
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!strictlyEqual(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        // QMap keeps its keys sorted, so equal key lists mean equal key sets, and mb.value() below
        // can't miss and return a default.
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            if (!strictlyEqual(it.value(), mb.value(it.key())))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        // Bit for bit, so -0.0 stays negative.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    default:
        // Types already match here, so == compares like with like. It can't tell a null QString
        // from an empty one, which is why envelopes() checks isNull().
        return a == b;
    }
}

QVariant nestedLists(int depth)
{
    // Wraps an empty list depth times, which makes depth + 1 lists with the innermost at the given
    // depth: nestedLists(2) is [[[]]].
    QVariant value = QVariantList{};
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

QByteArray nestedListBytes(int listCount)
{
    QByteArray bytes;
    // 0c is the list tag and 01 its count, so each round opens a list whose one element is
    // whatever follows; nestedListBytes(2) is 0c010c0100. Built by hand because the encoder
    // refuses to go past the depth limit.
    for (int i = 0; i < listCount; ++i)
        bytes += QByteArray::fromHex("0c01");
    bytes += QByteArray::fromHex("00");
    return bytes;
}

} // namespace

class TestStandardCodec : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and its namesake runs
    // once per row. Rename them together.
    void roundTrip_data();
    void roundTrip();
    void layout_data();
    void layout();
    void malformed_data();
    void malformed();
    void everyTruncationFails();
    void nestingLimit();
    void unsupportedTypes_data();
    void unsupportedTypes();
    void otherIntegerTypesEncodeByValue();
    void methodCall();
    void malformedMethodCall_data();
    void malformedMethodCall();
    void envelopes();
    void malformedEnvelope_data();
    void malformedEnvelope();
};

void TestStandardCodec::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    // Held in 64 bits so that int32Max + 1 and int32Min - 1 below give 2147483648 and -2147483649
    // instead of overflowing an int.
    const qlonglong int32Max = std::numeric_limits<qint32>::max();
    const qlonglong int32Min = std::numeric_limits<qint32>::min();

    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int32 zero") << QVariant(0);
    QTest::newRow("int32 max") << QVariant(int(int32Max));
    QTest::newRow("int32 min") << QVariant(int(int32Min));
    // 5 would fit an int32, but the type that was sent has to come back, not the smallest that
    // holds the value.
    QTest::newRow("int64 small stays int64") << QVariant(qlonglong(5));
    QTest::newRow("int64 above int32") << QVariant(int32Max + 1);
    QTest::newRow("int64 below int32") << QVariant(int32Min - 1);
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("double") << QVariant(3.25);
    QTest::newRow("negative zero") << QVariant(-0.0);
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("empty text") << QVariant(QString(QLatin1String("")));
    QTest::newRow("persian text") << QVariant(QStringLiteral("پنل اشتراکی تارول"));
    // The leading BOM and the nul are content: a decoder that strips the one or stops at the other
    // fails this row.
    QTest::newRow("text with bom and nul") << QVariant(QString(QChar(0xFEFF)) + QChar(0) + QStringLiteral("x"));
    // Sizes on both sides of each change of prefix: 253 is the last to fit one byte, 254 to 65535
    // take fe plus two bytes, and 65536 needs ff plus four.
    QTest::newRow("text 253 bytes") << QVariant(QString(253, QLatin1Char('a')));
    QTest::newRow("text 254 bytes") << QVariant(QString(254, QLatin1Char('b')));
    QTest::newRow("text 65535 bytes") << QVariant(QString(65535, QLatin1Char('c')));
    QTest::newRow("text 65536 bytes") << QVariant(QString(65536, QLatin1Char('d')));
    QTest::newRow("empty bytes") << QVariant(QByteArray(""));
    QTest::newRow("bytes with nul") << QVariant(QByteArray("\0\xff\x01", 3));
    QTest::newRow("empty list") << QVariant(QVariantList{});
    QTest::newRow("empty map") << QVariant(QVariantMap{});
    // Encoded on its own, the first double has its tag at offset 3 and its data at 8, after four
    // padding bytes. "abc" ends before offset 21, so the next tag is at 21 and its data at 24,
    // after two.
    QTest::newRow("doubles aligned inside a list")
        << QVariant(QVariantList{true, 1.5, QStringLiteral("abc"), -2.75, QByteArray("z"), 1e300});
    QTest::newRow("nested")
        << QVariant(QVariantMap{
               {QStringLiteral("کلید"), QVariantList{1, qlonglong(2), QVariant(), QVariantMap{{QStringLiteral("d"), 0.5}}}},
               {QStringLiteral(""), QVariantList{QVariantList{}, QVariantMap{}}},
               {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
           });
    // 300 elements make the header 0c fe 2c 01. Mixing in ints varies the padding: three bytes
    // before the first double, two before the second.
    QVariantList longList;
    for (int i = 0; i < 300; ++i)
        longList.append(i % 2 ? QVariant(i) : QVariant(double(i)));
    QTest::newRow("list needing the 254 size form") << QVariant(longList);
}

void TestStandardCodec::roundTrip()
{
    QFETCH(QVariant, value);
    const auto encoded = StandardCodec::encodeValue(value);
    // QVERIFY2 leaves the slot on failure, so value() below is not asked of a failed result.
    QVERIFY2(encoded.isOk(), qPrintable(encoded.error()));
    const auto decoded = StandardCodec::decodeValue(encoded.value());
    QVERIFY2(decoded.isOk(), qPrintable(decoded.error()));
    QVERIFY(strictlyEqual(decoded.value(), value));

    // The same value inside an envelope starts at offset 1, which moves the alignment.
    const auto envelope = StandardCodec::encodeSuccessEnvelope(value);
    QVERIFY(envelope.isOk());
    // Padding has to be counted from the envelope's first byte on both sides: a bare double needs
    // seven padding bytes, one behind the envelope byte needs six.
    const auto response = StandardCodec::decodeEnvelope(envelope.value());
    QVERIFY2(response.isOk(), qPrintable(response.error()));
    QVERIFY(response.value().isSuccess());
    QVERIFY(strictlyEqual(response.value().value(), value));
}

void TestStandardCodec::layout_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("null") << QVariant() << QByteArray::fromHex("00");
    QTest::newRow("true") << QVariant(true) << QByteArray::fromHex("01");
    QTest::newRow("false") << QVariant(false) << QByteArray::fromHex("02");
    QTest::newRow("int32 little-endian") << QVariant(0x01020304) << QByteArray::fromHex("0304030201");
    QTest::newRow("int32 negative") << QVariant(-2) << QByteArray::fromHex("03feffffff");
    QTest::newRow("int64") << QVariant(qlonglong(0x0102030405060708)) << QByteArray::fromHex("040807060504030201");
    // With the tag at 0, seven zero bytes bring the data to offset 8. The double 1.0 is
    // 3ff0000000000000, written low byte first.
    QTest::newRow("double at offset 1 padded to 8")
        << QVariant(1.0) << QByteArray::fromHex("0600000000000000000000000000f03f");
    // Offsets 0 to 3 hold list tag, count, true and the double's tag, which leaves four padding
    // bytes. Counting from the double's own tag would give seven.
    QTest::newRow("double in list padded from message start")
        << QVariant(QVariantList{true, 1.0}) << QByteArray::fromHex("0c02010600000000000000000000f03f");
    QTest::newRow("text") << QVariant(QStringLiteral("ab")) << QByteArray::fromHex("07026162");
    // The size counts UTF-8 bytes, not characters: one letter, size 2.
    QTest::newRow("persian text as utf-8") << QVariant(QStringLiteral("پ")) << QByteArray::fromHex("0702d9be");
    QTest::newRow("text size 254 form") << QVariant(QString(254, QLatin1Char('a')))
                                         << QByteArray::fromHex("07fefe00") + QByteArray(254, 'a');
    QTest::newRow("text size 255 form") << QVariant(QString(65536, QLatin1Char('a')))
                                         << QByteArray::fromHex("07ff00000100") + QByteArray(65536, 'a');
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x7f", 2)) << QByteArray::fromHex("0802007f");
    // The key is a complete text value with its own tag, 07 01 6b, followed directly by its value,
    // 02.
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), false}}) << QByteArray::fromHex("0d0107016b02");
}

void TestStandardCodec::layout()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, expected);
    const auto encoded = StandardCodec::encodeValue(value);
    QVERIFY2(encoded.isOk(), qPrintable(encoded.error()));
    QCOMPARE(encoded.value().toHex(), expected.toHex());
}

void TestStandardCodec::malformed_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("int32 truncated") << QByteArray::fromHex("030102");
    QTest::newRow("int64 truncated") << QByteArray::fromHex("0401020304050607");
    // Seven padding bytes are due after the tag and two are there. The next row has its padding
    // complete, then three of the eight data bytes.
    QTest::newRow("double padding truncated") << QByteArray::fromHex("060000");
    QTest::newRow("double truncated") << QByteArray::fromHex("0600000000000000000000");
    QTest::newRow("text shorter than its size") << QByteArray::fromHex("07056162");
    // The size has to be held against the bytes that are left, here a single one, before anything
    // is read or reserved for it.
    QTest::newRow("text size 0xFFFFFFFF") << QByteArray::fromHex("07ffffffffff61");
    QTest::newRow("bytes size 0xFFFF") << QByteArray::fromHex("08feffff00");
    QTest::newRow("size prefix truncated") << QByteArray::fromHex("07fe01");
    QTest::newRow("list count 0xFFFFFFFF") << QByteArray::fromHex("0cffffffffff00");
    QTest::newRow("list shorter than its count") << QByteArray::fromHex("0c030000");
    QTest::newRow("map count 0xFFFFFFFF") << QByteArray::fromHex("0dffffffffff070161");
    QTest::newRow("map value missing") << QByteArray::fromHex("0d01070161");
    // The entry is complete, an int32 key with a null value, so the key's type is the one thing
    // wrong.
    QTest::newRow("map key not text") << QByteArray::fromHex("0d01030100000000");
    QTest::newRow("map key null") << QByteArray::fromHex("0d010000");
    // Two whole entries, both "a" with null. Inserting them into a QMap would quietly keep one, so
    // the decoder has to look for the key first.
    QTest::newRow("duplicate map key") << QByteArray::fromHex("0d020701610007016100");
    QTest::newRow("unknown tag 5") << QByteArray::fromHex("05");
    QTest::newRow("unknown tag 9") << QByteArray::fromHex("0900");
    QTest::newRow("unknown tag 14") << QByteArray::fromHex("0e00");
    QTest::newRow("unknown tag 0xff") << QByteArray::fromHex("ff");
    QTest::newRow("unknown tag inside list") << QByteArray::fromHex("0c020b00");
    // c3 opens a two-byte sequence that 28 can't continue. In the next row the text's size of 1
    // cuts d9 off from its second byte.
    QTest::newRow("invalid utf-8") << QByteArray::fromHex("0702c328");
    QTest::newRow("utf-8 cut mid-sequence") << QByteArray::fromHex("0701d9");
    // A complete null with one byte left over: decodeValue has to use up its whole input.
    QTest::newRow("trailing byte") << QByteArray::fromHex("0000");
    QTest::newRow("trailing after list") << QByteArray::fromHex("0c000c");
    // Holds while kMaxDepth is below 100. At 100000 levels, recursion without a limit could run
    // out of stack.
    QTest::newRow("nesting 100 deep") << nestedListBytes(100);
    QTest::newRow("nesting 100000 deep") << nestedListBytes(100000);
}

void TestStandardCodec::malformed()
{
    QFETCH(QByteArray, data);
    const auto decoded = StandardCodec::decodeValue(data);
    QVERIFY(!decoded.isOk());
    QVERIFY(!decoded.error().isEmpty());
}

void TestStandardCodec::everyTruncationFails()
{
    // Mixed so that cuts fall inside numbers, padding, sizes and text. The last byte is the null
    // under "n", so even the longest prefix lacks a value that its map has announced.
    const QVariant value = QVariantMap{
        {QStringLiteral("list"), QVariantList{1, qlonglong(1) << 40, 2.5, QStringLiteral("متن"), QByteArray("xy")}},
        {QStringLiteral("long"), QString(300, QLatin1Char('q'))},
        {QStringLiteral("map"), QVariantMap{{QStringLiteral("n"), QVariant()}}},
    };
    const auto encoded = StandardCodec::encodeValue(value);
    QVERIFY(encoded.isOk());
    const QByteArray full = encoded.value();
    // Starts with the empty prefix and stops one byte short of the full message, which would
    // decode.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        const auto decoded = StandardCodec::decodeValue(full.left(cut));
        QVERIFY2(!decoded.isOk(), qPrintable(QStringLiteral("prefix of %1 bytes decoded").arg(cut)));
    }
}

void TestStandardCodec::nestingLimit()
{
    // Encoder and decoder must share the limit: an encoder that went one level deeper would write
    // messages its own decoder refuses.
    constexpr int kLimit = StandardCodec::kMaxDepth;

    QVERIFY(StandardCodec::encodeValue(nestedLists(kLimit)).isOk());
    QVERIFY(!StandardCodec::encodeValue(nestedLists(kLimit + 1)).isOk());

    // nestedListBytes(n) holds n lists around a null: the null sits at depth n.
    QVERIFY(StandardCodec::decodeValue(nestedListBytes(kLimit)).isOk());
    QVERIFY(!StandardCodec::decodeValue(nestedListBytes(kLimit + 1)).isOk());
}

void TestStandardCodec::unsupportedTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("date-time") << QVariant(QDateTime::currentDateTimeUtc());
    // The list itself is supported, so the failure has to travel out from the element to the
    // caller.
    QTest::newRow("url inside a list") << QVariant(QVariantList{1, QUrl(QStringLiteral("https://a.example"))});
    QTest::newRow("point inside a map") << QVariant(QVariantMap{{QStringLiteral("p"), QPoint(1, 2)}});
    // 2^64 - 1 has no qlonglong value; a plain cast would turn it into -1.
    QTest::newRow("unsigned above int64") << QVariant(std::numeric_limits<qulonglong>::max());
}

void TestStandardCodec::unsupportedTypes()
{
    QFETCH(QVariant, value);
    const auto encoded = StandardCodec::encodeValue(value);
    QVERIFY(!encoded.isOk());
    QVERIFY(!encoded.error().isEmpty());
    QVERIFY(!StandardCodec::encodeMethodCall({QStringLiteral("m"), value}).isOk());
    QVERIFY(!StandardCodec::encodeSuccessEnvelope(value).isOk());
}

void TestStandardCodec::otherIntegerTypesEncodeByValue()
{
    // Kept out of roundTrip(), because a uint comes back as an int and strictlyEqual would refuse
    // it.
    QCOMPARE(StandardCodec::encodeValue(QVariant(uint(7))).value().toHex(), QByteArray("0307000000"));
    // 0x80000000 is 2147483648, one above the int32 range, so it becomes an int64. The same bits
    // read as an int32 would be negative.
    QCOMPARE(StandardCodec::encodeValue(QVariant(uint(0x80000000))).value().toHex(), QByteArray("040000008000000000"));
    const auto list = StandardCodec::decodeValue(
        StandardCodec::encodeValue(QStringList{QStringLiteral("a"), QStringLiteral("b")}).value());
    QVERIFY(strictlyEqual(list.value(), QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestStandardCodec::methodCall()
{
    const auto encoded = StandardCodec::encodeMethodCall({QStringLiteral("publicKey"), QVariant()});
    QVERIFY(encoded.isOk());
    QCOMPARE(encoded.value(), QByteArray::fromHex("0709") + "publicKey" + QByteArray::fromHex("00"));

    // The double sits behind the method name, so its padding comes out right only if encoder and
    // decoder count from the same place.
    const QVariant arguments = QVariantMap{{QStringLiteral("x"), 1.5}, {QStringLiteral("y"), QVariantList{1, 2}}};
    const auto withArguments = StandardCodec::encodeMethodCall({QStringLiteral("open"), arguments});
    QVERIFY(withArguments.isOk());
    const auto decoded = StandardCodec::decodeMethodCall(withArguments.value());
    QVERIFY2(decoded.isOk(), qPrintable(decoded.error()));
    QCOMPARE(decoded.value().method, QStringLiteral("open"));
    QVERIFY(strictlyEqual(decoded.value().arguments, arguments));
}

void TestStandardCodec::malformedMethodCall_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    // Two complete values, int32 1 and null; the call fails because the first is not text.
    QTest::newRow("method name not text") << QByteArray::fromHex("030100000000");
    QTest::newRow("method name null") << QByteArray::fromHex("0000");
    QTest::newRow("argument missing") << QByteArray::fromHex("070161");
    QTest::newRow("trailing byte") << QByteArray::fromHex("07016100" "00");
    QTest::newRow("argument truncated") << QByteArray::fromHex("0701610301");
}

void TestStandardCodec::malformedMethodCall()
{
    QFETCH(QByteArray, data);
    QVERIFY(!StandardCodec::decodeMethodCall(data).isOk());
}

void TestStandardCodec::envelopes()
{
    const auto success = StandardCodec::encodeSuccessEnvelope(QStringLiteral("K"));
    QCOMPARE(success.value(), QByteArray::fromHex("0007014b"));

    // A null message is written as tag 00, not as text of size 0, and null details still take
    // their own byte.
    const auto nullMessage = StandardCodec::encodeErrorEnvelope(QStringLiteral("c"), QString(), QVariant());
    QCOMPARE(nullMessage.value(), QByteArray::fromHex("010701630000"));
    const auto decodedNull = StandardCodec::decodeEnvelope(nullMessage.value());
    QVERIFY(decodedNull.isOk());
    QVERIFY(decodedNull.value().isError());
    QCOMPARE(decodedNull.value().errorCode(), QStringLiteral("c"));
    // Asked directly, because QString's == treats null and empty as equal.
    QVERIFY(decodedNull.value().errorMessage().isNull());

    const QVariant details = QVariantMap{{QStringLiteral("status"), 3}};
    const auto full = StandardCodec::encodeErrorEnvelope(QStringLiteral("seal_failed"), QStringLiteral("پیام"), details);
    const auto decoded = StandardCodec::decodeEnvelope(full.value());
    QVERIFY(decoded.isOk());
    QCOMPARE(decoded.value().errorCode(), QStringLiteral("seal_failed"));
    QCOMPARE(decoded.value().errorMessage(), QStringLiteral("پیام"));
    QVERIFY(strictlyEqual(decoded.value().errorDetails(), details));

    // An empty message is text, not null.
    const auto emptyMessage = StandardCodec::encodeErrorEnvelope(QStringLiteral("c"), QLatin1String(""), QVariant());
    QCOMPARE(emptyMessage.value(), QByteArray::fromHex("01070163070000"));
    const auto decodedEmpty = StandardCodec::decodeEnvelope(emptyMessage.value());
    QVERIFY(!decodedEmpty.value().errorMessage().isNull());
}

void TestStandardCodec::malformedEnvelope_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown kind") << QByteArray::fromHex("0200");
    QTest::newRow("success without value") << QByteArray::fromHex("00");
    QTest::newRow("success with trailing byte") << QByteArray::fromHex("000000");
    // The code may not be null, although the message in second place may be. The literals are
    // split by part and joined by the compiler.
    QTest::newRow("error code not text") << QByteArray::fromHex("0100" "00" "00");
    QTest::newRow("error message not text or null") << QByteArray::fromHex("01070163" "01" "00");
    QTest::newRow("error details missing") << QByteArray::fromHex("01070163" "00");
    QTest::newRow("error with trailing byte") << QByteArray::fromHex("01070163" "00" "00" "00");
}

void TestStandardCodec::malformedEnvelope()
{
    QFETCH(QByteArray, data);
    QVERIFY(!StandardCodec::decodeEnvelope(data).isOk());
}

// Needs no display, as nothing here uses a window. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStandardCodec)
#include "tst_standard_codec.moc"
