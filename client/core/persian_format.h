#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarovel {

// Persian digits, grouping and Jalali dates for every text the client shows.
// Free functions over QtCore only. The calendar is computed here because Qt's
// Jalali calendar (QCalendar::System::Jalali) gives other days in some years:
// the next is all of Jalali year 1437 (2058-03-20 to 2059-03-20).

// |n| in Persian digits, "٬" between groups of three when group is set, and an
// ASCII "-" in front of a negative n. Exact for the whole qint64 range.
QString formatPersianNumber(qint64 n, bool group = true);

QString formatDays(qint64 days);
QString formatToman(qint64 amount);
// A count of 9000 days or more is the server's way of saying "no end date".
QString formatDaysLeft(qint64 days);

// Replaces ASCII 0..9 with Persian digits and leaves everything else as it is.
QString toPersianDigits(const QString &text);

// Text that reads left to right whatever surrounds it (a path, a phone number,
// a clock), kept whole inside a right-to-left line.
QString isolateLeftToRight(const QString &text);
// At least two digits, padded with a leading zero (hours and minutes).
QString formatTwoDigits(int n);

// An ISO 8601 date or date-time in local time; absent when the value is
// missing, null or not a date.
std::optional<QDateTime> parseLocalDateTime(const QJsonValue &value);
std::optional<QDateTime> parseLocalDateTime(const QString &text);

// "day month year" of the instant's local day, e.g. "۱ فروردین ۱۴۰۴".
// An invalid instant gives the empty text.
QString formatJalaliDate(const QDateTime &instant);
// formatJalaliDate plus "، HH:MM" of the local time.
QString formatJalaliDateTime(const QDateTime &instant);

struct JalaliDate
{
    int year;
    int month;
    int day;
};

struct GregorianDate
{
    int year;
    int month;
    int day;
};

// For a Jalali year: the Gregorian year in which it starts, the March day of
// 1 Farvardin, and the years since the last leap year (1 means the previous
// Jalali year was a leap year).
struct JalaliYearInfo
{
    int gy;
    int march;
    int leap;
};

JalaliDate gregorianToJalali(int gy, int gm, int gd);
qint64 gregorianToJulianDay(int gy, int gm, int gd);
GregorianDate julianDayToGregorian(qint64 jdn);
JalaliYearInfo jalaliYearInfo(int jy);

} // namespace tarovel
