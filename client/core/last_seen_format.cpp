/*
 * Turns the seconds between two instants into one Persian phrase, testing the limits from minutes
 * up to days.
 */
#include "last_seen_format.h"

#include "persian_format.h"

namespace tarovel {

QString formatLastSeen(const std::optional<QDateTime> &lastSeen, const QDateTime &now)
{
    constexpr qint64 kMinute = 60;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    const QString prefix = QStringLiteral("آخرین فعالیت: ");

    if (!lastSeen || !lastSeen->isValid() || !now.isValid())
        return prefix + QStringLiteral("نامشخص");

    const qint64 seconds = lastSeen->secsTo(now);
    // A future instant gives a negative difference and ends here too.
    if (seconds < kMinute)
        return QStringLiteral("همین حالا فعال");
    if (seconds < kHour)
        return prefix + formatPersianNumber(seconds / kMinute) + QStringLiteral(" دقیقه پیش");
    // 86399 seconds are 23 whole hours and stay hours; 86400 give 24 and become 1 day.
    if (seconds / kHour > 23)
        return prefix + formatPersianNumber(seconds / kDay) + QStringLiteral(" روز پیش");
    return prefix + formatPersianNumber(seconds / kHour) + QStringLiteral(" ساعت پیش");
}

} // namespace tarovel
