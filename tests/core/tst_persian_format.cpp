/*
 * Checks Persian number texts, Gregorian to Jalali date conversion and the reading of JSON dates
 * into local time. The zone check runs first, and its failure stops the rest, because the expected
 * dates and hours hold for Tehran only. Fixed rows pin known values, while two day-by-day walks
 * cover long ranges: one compares each Jalali date with the one before it, the other compares
 * Julian day numbers with QDate. The walks prove consistency and the fixed rows anchor it to real
 * dates, so neither replaces the other.
 */
#include "client/core/persian_format.h"

#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace tarovel;

// Test columns carry their values through Qt's meta-type system, so this type has to be known
// there before the parse rows use it.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class TestPersianFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void formatPersianNumber_data();
    void formatPersianNumber();
    void moneyAndDays();
    void formatDaysLeft_data();
    void formatDaysLeft();
    void formatTwoDigits_data();
    void formatTwoDigits();
    void toPersianDigits_data();
    void toPersianDigits();

    void knownDates_data();
    void knownDates();
    void consecutiveDaysStayConsecutive_data();
    void consecutiveDaysStayConsecutive();
    void julianDayMatchesQDate();
    void utcInstantShowsLocalDay();
    void invalidInstantGivesEmptyText();

    void parseLocalDateTime_data();
    void parseLocalDateTime();
};

void TestPersianFormat::initTestCase()
{
    // The date expectations are Tehran's; a different zone would make them meaningless.
    const QDateTime probe(QDate(2025, 3, 21), QTime(12, 0));
    // 12600 s is 3 h 30 min, Tehran's offset from UTC on the probe day.
    QVERIFY2(probe.offsetFromUtc() == 12600, "run with TZ=Asia/Tehran");
}

void TestPersianFormat::formatPersianNumber_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("expected");

    QTest::newRow("millions") << qint64(1234567) << true << QStringLiteral("۱٬۲۳۴٬۵۶۷");
    QTest::newRow("three digits, no separator") << qint64(123) << true << QStringLiteral("۱۲۳");
    // The sign is an ASCII hyphen in front and does not count as a digit when groups are formed.
    QTest::newRow("negative") << qint64(-1500) << true << QStringLiteral("-۱٬۵۰۰");
    // Six digits fill two groups exactly, so a separator placed by counting characters could
    // wrongly land between the sign and the first digit.
    QTest::newRow("negative full group") << qint64(-999999) << true << QStringLiteral("-۹۹۹٬۹۹۹");
    QTest::newRow("zero") << qint64(0) << true << QStringLiteral("۰");
    QTest::newRow("trailing zeros") << qint64(100000) << true << QStringLiteral("۱۰۰٬۰۰۰");
    QTest::newRow("thousand") << qint64(1000) << true << QStringLiteral("۱٬۰۰۰");
    // Years need this form: 1404 must not become a grouped number.
    QTest::newRow("group off") << qint64(1404) << false << QStringLiteral("۱۴۰۴");
    QTest::newRow("int64 max")
        << std::numeric_limits<qint64>::max() << true << QStringLiteral("۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۷");
    // The magnitude, 9223372036854775808, is one more than qint64 can hold, so negating the value
    // before taking its digits would overflow.
    QTest::newRow("int64 min")
        << std::numeric_limits<qint64>::min() << true << QStringLiteral("-۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۸");
    QTest::newRow("int64 min, group off")
        << std::numeric_limits<qint64>::min() << false << QStringLiteral("-۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۸");
}

void TestPersianFormat::formatPersianNumber()
{
    QFETCH(qint64, n);
    QFETCH(bool, group);
    QFETCH(QString, expected);
    // The namespace is spelled out because this slot has the same name and would hide the function
    // under test. The same holds for the other slots named after what they call.
    QCOMPARE(tarovel::formatPersianNumber(n, group), expected);
}

void TestPersianFormat::moneyAndDays()
{
    QCOMPARE(formatToman(250000), QStringLiteral("۲۵۰٬۰۰۰ تومان"));
    QCOMPARE(formatDays(30), QStringLiteral("۳۰ روز"));
}

void TestPersianFormat::formatDaysLeft_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("expected");

    QTest::newRow("last counted day") << qint64(8999) << QStringLiteral("۸٬۹۹۹ روز مانده");
    // The switch is inclusive: 8999 is still counted, while 9000 and above give the text for no
    // end date.
    QTest::newRow("no end threshold") << qint64(9000) << QStringLiteral("بدون تاریخ پایان");
    QTest::newRow("beyond threshold") << qint64(36500) << QStringLiteral("بدون تاریخ پایان");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("۰ روز مانده");
    // A count below zero is shown with its sign, neither clamped to zero nor replaced by another
    // text.
    QTest::newRow("negative") << qint64(-3) << QStringLiteral("-۳ روز مانده");
}

void TestPersianFormat::formatDaysLeft()
{
    QFETCH(qint64, days);
    QFETCH(QString, expected);
    QCOMPARE(tarovel::formatDaysLeft(days), expected);
}

void TestPersianFormat::formatTwoDigits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded") << 5 << QStringLiteral("۰۵");
    QTest::newRow("zero") << 0 << QStringLiteral("۰۰");
    QTest::newRow("two digits") << 59 << QStringLiteral("۵۹");
    // Two is the least width, not a limit, so a longer number keeps all its digits.
    QTest::newRow("longer kept") << 123 << QStringLiteral("۱۲۳");
}

void TestPersianFormat::formatTwoDigits()
{
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(tarovel::formatTwoDigits(n), expected);
}

void TestPersianFormat::toPersianDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mixed text") << QStringLiteral("v1.2.4 (build 7)") << QStringLiteral("v۱.۲.۴ (build ۷)");
    // The emoji takes two UTF-16 units, and both must come through untouched while the digits on
    // either side change.
    QTest::newRow("surrogate pair kept") << QStringLiteral("1😀2") << QStringLiteral("۱😀۲");
    // A high surrogate with no partner must not swallow the unit after it: the 5 that follows is
    // still converted.
    QTest::newRow("lone surrogate kept")
        << QString(QChar(u'\xD83D')) + QStringLiteral("5") << QString(QChar(u'\xD83D')) + QStringLiteral("۵");
    // Only ASCII digits are mapped. The first character is an Arabic-Indic three, a different code
    // point from the Persian three, and stays as it is.
    QTest::newRow("arabic-indic unchanged") << QStringLiteral("٣ و 3") << QStringLiteral("٣ و ۳");
    QTest::newRow("persian unchanged") << QStringLiteral("۱۲") << QStringLiteral("۱۲");
    QTest::newRow("empty") << QString() << QString();
}

void TestPersianFormat::toPersianDigits()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(tarovel::toPersianDigits(text), expected);
}

void TestPersianFormat::knownDates_data()
{
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<int>("jy");
    QTest::addColumn<int>("jm");
    QTest::addColumn<int>("jd");
    QTest::addColumn<QString>("text");

    QTest::newRow("nowruz 1404") << QDate(2025, 3, 21) << 1404 << 1 << 1 << QStringLiteral("۱ فروردین ۱۴۰۴");
    // The day before the row above. Since 1403 has a 30th day in its last month, 1404 starts on 21
    // March, whereas 1403 itself started on 20 March.
    QTest::newRow("leap day 1403") << QDate(2025, 3, 20) << 1403 << 12 << 30 << QStringLiteral("۳۰ اسفند ۱۴۰۳");
    QTest::newRow("nowruz 1403") << QDate(2024, 3, 20) << 1403 << 1 << 1 << QStringLiteral("۱ فروردین ۱۴۰۳");
    QTest::newRow("end of 1402") << QDate(2024, 3, 19) << 1402 << 12 << 29 << QStringLiteral("۲۹ اسفند ۱۴۰۲");
    QTest::newRow("end of 1404") << QDate(2026, 3, 20) << 1404 << 12 << 29 << QStringLiteral("۲۹ اسفند ۱۴۰۴");
    // 1408 follows 1403 after five years, not four.
    QTest::newRow("leap day 1408") << QDate(2030, 3, 20) << 1408 << 12 << 30 << QStringLiteral("۳۰ اسفند ۱۴۰۸");
    // The first six months have 31 days. This row and the next are neighbouring days and pin the
    // step into the 30-day months.
    QTest::newRow("end of first half") << QDate(2025, 9, 22) << 1404 << 6 << 31 << QStringLiteral("۳۱ شهریور ۱۴۰۴");
    QTest::newRow("start of second half") << QDate(2025, 9, 23) << 1404 << 7 << 1 << QStringLiteral("۱ مهر ۱۴۰۴");
    QTest::newRow("y2k") << QDate(2000, 1, 1) << 1378 << 10 << 11 << QStringLiteral("۱۱ دی ۱۳۷۸");
    QTest::newRow("1950") << QDate(1950, 1, 1) << 1328 << 10 << 11 << QStringLiteral("۱۱ دی ۱۳۲۸");
}

void TestPersianFormat::knownDates()
{
    QFETCH(QDate, gregorian);
    QFETCH(int, jy);
    QFETCH(int, jm);
    QFETCH(int, jd);
    QFETCH(QString, text);

    // The numeric fields are compared before the text, so a failure shows whether the conversion
    // or the wording is at fault.
    const JalaliDate j = gregorianToJalali(gregorian.year(), gregorian.month(), gregorian.day());
    QCOMPARE(j.year, jy);
    QCOMPARE(j.month, jm);
    QCOMPARE(j.day, jd);
    QCOMPARE(formatJalaliDate(QDateTime(gregorian, QTime(12, 0))), text);
}

void TestPersianFormat::consecutiveDaysStayConsecutive_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    QTest::newRow("the app's dates") << QDate(1950, 1, 1) << QDate(2080, 12, 31);
    // Reaches the Jalali break years 1111, 1181, 1210 and 1635, where the leap
    // pattern restarts and the correction terms matter.
    QTest::newRow("across break years") << QDate(1700, 1, 1) << QDate(2300, 12, 31);
}

// Walks the range one day at a time and checks only how each Jalali date follows the one before.
// Month lengths, year starts and leap years all come out of these steps, with no second calendar
// implementation to compare against.
void TestPersianFormat::consecutiveDaysStayConsecutive()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);

    QDate day = first;
    JalaliDate prev = gregorianToJalali(day.year(), day.month(), day.day());
    QList<int> leapYears;
    while (day < last) {
        day = day.addDays(1);
        const JalaliDate next = gregorianToJalali(day.year(), day.month(), day.day());
        // The byte array has to stay alive as long as the pointer taken from it, which the checks
        // below use as their failure message.
        const QByteArray whereText = day.toString(Qt::ISODate).toLatin1();
        const char *where = whereText.constData();

        // Within a month the day must rise by exactly one. Any other change means a month has just
        // ended.
        if (next.year == prev.year && next.month == prev.month) {
            QVERIFY2(next.day == prev.day + 1, where);
        } else {
            QVERIFY2(next.day == 1, where);
            // The last day number seen is the length of the finished month. This also works for
            // the month in which the walk began, since days are not counted from the start of the
            // range.
            const int monthLength = prev.day;
            // Six months of 31, five of 30 and a last one of 29 or 30 give 365 or 366 days.
            if (prev.month <= 6)
                QVERIFY2(monthLength == 31, where);
            else if (prev.month <= 11)
                QVERIFY2(monthLength == 30, where);
            else
                QVERIFY2(monthLength == 29 || monthLength == 30, where);

            if (prev.month == 12) {
                QVERIFY2(next.year == prev.year + 1 && next.month == 1, where);
                // A year that starts elsewhere means the year start drifted by days.
                QVERIFY2(day.month() == 3 && day.day() >= 20 && day.day() <= 22, where);
                // A 30-day twelfth month marks a leap year. Stepping from 20 to 21 March 2025, for
                // example, adds 1403.
                if (monthLength == 30)
                    leapYears.append(prev.year);
            } else {
                QVERIFY2(next.year == prev.year && next.month == prev.month + 1, where);
            }
        }
        prev = next;
    }

    // Leap years come every four years, now and then after five.
    QVERIFY(leapYears.size() > 1);
    // Starts at 1 because each entry is compared with its predecessor: 1408 after 1403 gives 5,
    // which passes. A leap year missed between two four-year gaps would give 8 and fail.
    for (qsizetype i = 1; i < leapYears.size(); ++i) {
        const int gap = leapYears[i] - leapYears[i - 1];
        QVERIFY2(gap == 4 || gap == 5, qPrintable(QString::number(leapYears[i])));
    }
}

// Uses QDate as the reference for the day number, then converts the number back, so an error in
// either direction shows up on the exact day where it occurs.
void TestPersianFormat::julianDayMatchesQDate()
{
    for (QDate day(1950, 1, 1); day <= QDate(2080, 12, 31); day = day.addDays(1)) {
        const qint64 jdn = gregorianToJulianDay(day.year(), day.month(), day.day());
        QCOMPARE(jdn, day.toJulianDay());
        const GregorianDate back = julianDayToGregorian(jdn);
        QCOMPARE(QDate(back.year, back.month, back.day), day);
    }
}

void TestPersianFormat::utcInstantShowsLocalDay()
{
    // 21:00 UTC on 20 March is 00:30 on 21 March in Tehran: already the new year.
    const QDateTime instant(QDate(2025, 3, 20), QTime(21, 0), QTimeZone::utc());
    QCOMPARE(formatJalaliDate(instant), QStringLiteral("۱ فروردین ۱۴۰۴"));
    QCOMPARE(formatJalaliDateTime(instant), QStringLiteral("۱ فروردین ۱۴۰۴، ۰۰:۳۰"));

    // 14:05 UTC plus 3:30 is 17:35 on the same day, so here only the clock time moves. The minutes
    // carry past the hour.
    const QDateTime afternoon(QDate(2025, 9, 23), QTime(14, 5), QTimeZone::utc());
    QCOMPARE(formatJalaliDateTime(afternoon), QStringLiteral("۱ مهر ۱۴۰۴، ۱۷:۳۵"));
}

void TestPersianFormat::invalidInstantGivesEmptyText()
{
    // A default-constructed QDateTime is invalid and must not be formatted as some made-up date.
    QCOMPARE(formatJalaliDate(QDateTime()), QString());
    QCOMPARE(formatJalaliDateTime(QDateTime()), QString());
}

void TestPersianFormat::parseLocalDateTime_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<QDateTime>>("expected");

    // Builds the expected instant in local time. Seconds and milliseconds default to zero, so most
    // rows name only the fields they need.
    const auto local = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
        return std::optional<QDateTime>(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
    };
    const std::optional<QDateTime> absent;

    // Undefined is what a QJsonObject returns for a key it does not have, so a missing field and
    // an explicit null both count as absent.
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << absent;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << absent;
    QTest::newRow("not a date") << QJsonValue(QStringLiteral("not a date")) << absent;
    QTest::newRow("empty text") << QJsonValue(QString()) << absent;
    QTest::newRow("impossible day") << QJsonValue(QStringLiteral("2025-02-30")) << absent;
    // The digits spell a date, but a JSON number is not text and is refused, not read as a date or
    // a timestamp.
    QTest::newRow("number") << QJsonValue(20250321) << absent;
    QTest::newRow("bool") << QJsonValue(true) << absent;
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("at"), QStringLiteral("2025-03-21")}})
                            << absent;
    QTest::newRow("date only is local midnight") << QJsonValue(QStringLiteral("2025-03-21")) << local(2025, 3, 21, 0, 0);
    // 20:30 UTC plus 3:30 is exactly midnight, so the local date is already the next day.
    QTest::newRow("utc") << QJsonValue(QStringLiteral("2025-03-20T20:30:00Z")) << local(2025, 3, 21, 0, 0);
    QTest::newRow("tehran offset") << QJsonValue(QStringLiteral("2025-03-21T10:00:00+03:30")) << local(2025, 3, 21, 10, 0);
    // 10:00 at five hours behind UTC is 15:00 UTC, which is 18:30 in Tehran.
    QTest::newRow("other offset") << QJsonValue(QStringLiteral("2025-03-21T10:00:00-05:00")) << local(2025, 3, 21, 18, 30);
    // The 250 ms must survive the shift from 10:00 UTC to 13:30 local time.
    QTest::newRow("fractional seconds")
        << QJsonValue(QStringLiteral("2025-03-21T10:00:00.250Z")) << local(2025, 3, 21, 13, 30, 0, 250);
    // The plain form without a zone, which long lists carry, is read apart: it
    // must agree with the general reader at its edges.
    QTest::newRow("plain local") << QJsonValue(QStringLiteral("2025-03-21T10:05:09")) << local(2025, 3, 21, 10, 5, 9);
    QTest::newRow("plain leap day") << QJsonValue(QStringLiteral("2024-02-29T23:59:59")) << local(2024, 2, 29, 23, 59, 59);
    // 2025 is not a leap year, so the date that is valid for 2024 in the row above is refused
    // here.
    QTest::newRow("plain impossible day") << QJsonValue(QStringLiteral("2025-02-29T10:00:00")) << absent;
    QTest::newRow("plain 24:00 is the next midnight")
        << QJsonValue(QStringLiteral("2025-03-21T24:00:00")) << local(2025, 3, 22, 0, 0);
    QTest::newRow("plain minute 60") << QJsonValue(QStringLiteral("2025-03-21T10:60:00")) << absent;
    // Persian digits have Unicode digit values too, so a check that accepts any Unicode digit
    // would let this year through. Only ASCII digits may.
    QTest::newRow("plain Persian digits") << QJsonValue(QStringLiteral("۲۰۲۵-03-21T10:00:00")) << absent;
}

void TestPersianFormat::parseLocalDateTime()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<QDateTime>, expected);

    const std::optional<QDateTime> parsed = tarovel::parseLocalDateTime(value);
    // Presence is compared first, because reading the fields of an empty optional is undefined.
    // Rows that expect no value end here.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (!expected)
        return;
    // Same instant is not enough: screens read the local fields.
    QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed->date(), expected->date());
    QCOMPARE(parsed->time(), expected->time());
}

QTEST_GUILESS_MAIN(TestPersianFormat)
#include "tst_persian_format.moc"
