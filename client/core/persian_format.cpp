/*
 * Formats numbers, amounts and dates as Persian text and converts Gregorian dates to the Jalali
 * calendar. Parsing yields local time; formatJalaliDate takes its calendar day, and
 * gregorianToJalali goes through a Julian day number to find the Jalali year and the offset inside
 * it, with jalaliYearInfo giving that year's start and leap position. The calendar arithmetic is
 * all integer and depends on division that cuts toward zero.
 */
#include "persian_format.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace tarovel {

namespace {

constexpr char16_t kPersianZero = u'\u06F0';
constexpr QChar kGroupSeparator = QChar(u'\u066C');

// The calendar arithmetic needs truncating division together with a
// remainder that is never negative; floor division shifts some dates by a day.
constexpr qint64 mod(qint64 a, qint64 b)
{
    // b must be positive. C++ keeps the sign of a, so -1 % 4 is -1 and becomes 3.
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

QString jalaliMonthName(int month)
{
    static const std::array<QString, 12> kMonthNames = {
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
        QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
        QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند"),
    };
    if (month < 1 || month > 12)
        return QString();
    return kMonthNames[month - 1];
}

// The JSON text of a scalar, so 2025 reads as "2025" and true as "true".
QString jsonScalarText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The value of count ASCII digits from text[from], or -1.
int digitsAt(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Exactly "YYYY-MM-DDTHH:MM:SS" with a valid date and a time before 24:00,
// as QDateTime::fromString reads it; anything else is left to Qt.
std::optional<QDateTime> plainLocalDateTime(const QString &text)
{
    // The length is tested first, which keeps the fixed positions inside the text.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // Catches the -1 that digitsAt gives for a non-digit; a month of 0 or 13 is left to QDate.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

} // namespace

QString formatPersianNumber(qint64 n, bool group)
{
    // Negating INT64_MIN as a signed value is undefined; unsigned wraps exactly.
    quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);

    // 20 digits, 6 separators and a sign at most; filled from the right.
    std::array<char16_t, 27> buffer{};
    qsizetype pos = qsizetype(buffer.size());
    int digitsInGroup = 0;
    // Runs at least once, so 0 gives one digit. A separator is written only before a further
    // digit: 123 has none, 1234567 has two.
    do {
        if (group && digitsInGroup == 3) {
            buffer[--pos] = kGroupSeparator.unicode();
            digitsInGroup = 0;
        }
        buffer[--pos] = char16_t(kPersianZero + magnitude % 10);
        magnitude /= 10;
        ++digitsInGroup;
    } while (magnitude != 0);
    if (n < 0)
        buffer[--pos] = u'-';
    return QString(reinterpret_cast<const QChar *>(buffer.data() + pos), qsizetype(buffer.size()) - pos);
}

QString formatDays(qint64 days)
{
    return formatPersianNumber(days) + QStringLiteral(" روز");
}

QString formatToman(qint64 amount)
{
    return formatPersianNumber(amount) + QStringLiteral(" تومان");
}

QString formatDaysLeft(qint64 days)
{
    constexpr qint64 kNoEndDays = 9000;
    // 8999 is still shown as a count of days, 9000 is not.
    if (days >= kNoEndDays)
        return QStringLiteral("بدون تاریخ پایان");
    return formatDays(days) + QStringLiteral(" مانده");
}

QString toPersianDigits(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one code point and is copied as it is.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(text.at(++i));
            continue;
        }
        const char16_t unit = c.unicode();
        if (unit >= u'0' && unit <= u'9')
            result.append(QChar(char16_t(kPersianZero + (unit - u'0'))));
        else
            result.append(c);
    }
    return result;
}

QString formatTwoDigits(int n)
{
    return toPersianDigits(QString::number(n).rightJustified(2, QLatin1Char('0')));
}

std::optional<QDateTime> parseLocalDateTime(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
    case QJsonValue::Array:
    case QJsonValue::Object:
        return std::nullopt;
    case QJsonValue::String:
        return parseLocalDateTime(value.toString());
    case QJsonValue::Bool:
    case QJsonValue::Double:
        return parseLocalDateTime(jsonScalarText(value));
    }
    return std::nullopt;
}

std::optional<QDateTime> parseLocalDateTime(const QString &text)
{
    // Lists of thousands of rows carry the plain "YYYY-MM-DDTHH:MM:SS" form,
    // which Qt's general reader takes twice as long over.
    if (const std::optional<QDateTime> plain = plainLocalDateTime(text))
        return plain;
    // Qt reads "Z", "+03:30", fractions and date-only text (local start of day).
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // An explicit offset is converted here, so both ways of reading return local time.
    return parsed.toLocalTime();
}

QString formatJalaliDate(const QDateTime &instant)
{
    if (!instant.isValid())
        return QString();
    const QDate local = instant.toLocalTime().date();
    const JalaliDate j = gregorianToJalali(local.year(), local.month(), local.day());
    // Grouping is off, or the year 1403 would get a separator.
    return formatPersianNumber(j.day, false) + QLatin1Char(' ') + jalaliMonthName(j.month)
        + QLatin1Char(' ') + formatPersianNumber(j.year, false);
}

QString formatJalaliDateTime(const QDateTime &instant)
{
    if (!instant.isValid())
        return QString();
    const QTime time = instant.toLocalTime().time();
    return formatJalaliDate(instant) + QStringLiteral("، ") + formatTwoDigits(time.hour())
        + QLatin1Char(':') + formatTwoDigits(time.minute());
}

qint64 gregorianToJulianDay(int gy, int gm, int gd)
{
    // Counts years from March, so the leap day falls last: (gm - 8) / 6 is -1 for January and
    // February and 0 from March on. 20 March 2024 gives y = 102124 and the day number 2460390.
    const qint64 y = qint64(gy) + (qint64(gm) - 8) / 6 + 100100;
    return (y * 1461) / 4 + (153 * mod(qint64(gm) + 9, 12) + 2) / 5 + gd - ((y / 100) * 3) / 4
        - 34839656;
}

GregorianDate julianDayToGregorian(qint64 jdn)
{
    const qint64 j = 4 * jdn + (((4 * jdn + 183187720) / 146097) * 3 / 4) * 4 + 139357723;
    const qint64 i = (mod(j, 1461) / 4) * 5 + 308;
    const qint64 gd = mod(i, 153) / 5 + 1;
    const qint64 gm = mod(i / 153, 12) + 1;
    // Undoes the March start by adding 1 for January and February. Day 2460390 comes back as 20
    // March 2024.
    const qint64 gy = j / 1461 + (8 - gm) / 6 - 100100;
    return GregorianDate{int(gy), int(gm), int(gd)};
}

// Gives the Gregorian year in which jy begins, the March day of 1 Farvardin and the leap position,
// where 0 is a leap year and 1 the year after one. For 1403 the result is 2024, 20 and 0.
JalaliYearInfo jalaliYearInfo(int jy)
{
    // Years where the 33-year leap pattern restarts.
    static constexpr std::array<qint64, 20> kBreaks = {
        -61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181,
        1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178,
    };

    const qint64 year = jy;
    qint64 leapJ = -14;
    qint64 jp = kBreaks[0];
    qint64 jump = 0;
    for (std::size_t k = 1; k < kBreaks.size(); ++k) {
        const qint64 jm = kBreaks[k];
        jump = jm - jp;
        if (year < jm)
            break;
        // Adds the leap years of a whole stretch, 8 for each 33 years. From 1111 to 1181, 70 years
        // give 16 + 1 = 17.
        leapJ = leapJ + (jump / 33) * 8 + mod(jump, 33) / 4;
        jp = jm;
    }
    qint64 n = year - jp;

    // Adds the leap years between the last break and this year. For 1403, n is 193 and the count
    // goes from 294 to 294 + 40 + 7 = 341.
    leapJ = leapJ + (n / 33) * 8 + (mod(n, 33) + 3) / 4;
    // Concerns stretches whose length leaves 4 over 33, such as 686 to 756, and in them the fourth
    // year before the end, here 752.
    if (mod(jump, 33) == 4 && jump - n == 4)
        leapJ += 1;

    const qint64 gy = year + 621;
    // Sets Jalali leap days against Gregorian ones: for 1403, 341 + 15 - 506 + 170 = 20.
    const qint64 march = leapJ + ((gy / 100) * 3 + 3) / 4 - gy / 4 + 170;

    // Fewer than six years before the next break, n is taken relative to that break; the added
    // multiple of 33 leaves the remainder below unchanged.
    if (jump - n < 6)
        n = n - jump + ((jump + 4) / 33) * 33;
    const qint64 leap = mod(mod(n + 1, 33) - 1, 4);
    return JalaliYearInfo{int(gy), int(march), int(leap)};
}

JalaliDate gregorianToJalali(int gy, int gm, int gd)
{
    const qint64 jdn = gregorianToJulianDay(gy, gm, gd);
    qint64 jy = qint64(julianDayToGregorian(jdn).year) - 621;
    const JalaliYearInfo facts = jalaliYearInfo(int(jy));
    // Days since 1 Farvardin, negative for dates before it in the same Gregorian year.
    qint64 k = jdn - gregorianToJulianDay(facts.gy, 3, facts.march);

    // The first six months have 31 days each, 186 together; k = 185 is day 31 of month 6.
    if (k >= 0 && k <= 185)
        return JalaliDate{int(jy), int(1 + k / 31), int(mod(k, 31) + 1)};
    if (k > 185) {
        k -= 186;
    } else {
        // Before 1 Farvardin: the second half of the previous year.
        jy -= 1;
        // 179 is 365 - 186, the days a common year has after its sixth month.
        k += 179;
        // The year before was a leap year, so its last month has 30 days. 1 January 2025 has k =
        // -79, which becomes 101 and gives 12 Dey 1403.
        if (facts.leap == 1)
            k += 1;
    }
    return JalaliDate{int(jy), int(7 + k / 30), int(mod(k, 30) + 1)};
}

QString isolateLeftToRight(const QString &text)
{
    // These Unicode isolate marks keep left-to-right text in its own order inside a right-to-left
    // sentence.
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace tarovel
