/*
 * Checks how the time since a user was last seen is worded, at the seconds where the unit changes
 * to minutes, hours or days. The data rows give an age in seconds, which the test subtracts from a
 * fixed instant, so the result does not depend on the clock. An empty age becomes an empty instant
 * and expects the "unknown" text.
 */
#include "client/core/last_seen_format.h"

#include <QTest>

#include <optional>

using namespace tarovel;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestLastSeenFormat : public QObject
{
    Q_OBJECT

private slots:
    void boundaries_data();
    void boundaries();
};

void TestLastSeenFormat::boundaries_data()
{
    QTest::addColumn<std::optional<qint64>>("secondsAgo");
    QTest::addColumn<QString>("expected");

    constexpr qint64 kMin = 60;
    constexpr qint64 kHour = 3600;
    const QString now = QStringLiteral("همین حالا فعال");
    QTest::newRow("absent") << std::optional<qint64>() << QStringLiteral("آخرین فعالیت: نامشخص");
    QTest::newRow("future") << std::optional<qint64>(-5 * kMin) << now;
    QTest::newRow("0 s") << std::optional<qint64>(0) << now;
    QTest::newRow("59 s") << std::optional<qint64>(59) << now;
    QTest::newRow("60 s") << std::optional<qint64>(kMin) << QStringLiteral("آخرین فعالیت: ۱ دقیقه پیش");
    QTest::newRow("59 min 59 s") << std::optional<qint64>(60 * kMin - 1)
                                 << QStringLiteral("آخرین فعالیت: ۵۹ دقیقه پیش");
    QTest::newRow("60 min") << std::optional<qint64>(kHour) << QStringLiteral("آخرین فعالیت: ۱ ساعت پیش");
    // Counts round down: 5400 s / 3600 is 1.5, shown as 1 hour.
    QTest::newRow("90 min") << std::optional<qint64>(90 * kMin) << QStringLiteral("آخرین فعالیت: ۱ ساعت پیش");
    QTest::newRow("23 h 59 min") << std::optional<qint64>(23 * kHour + 59 * kMin)
                                 << QStringLiteral("آخرین فعالیت: ۲۳ ساعت پیش");
    QTest::newRow("24 h") << std::optional<qint64>(24 * kHour) << QStringLiteral("آخرین فعالیت: ۱ روز پیش");
    QTest::newRow("47 h 59 min") << std::optional<qint64>(48 * kHour - kMin)
                                 << QStringLiteral("آخرین فعالیت: ۱ روز پیش");
    // Days are the largest unit here, so long absences need the thousands separator.
    QTest::newRow("1500 days, grouped") << std::optional<qint64>(1500 * 24 * kHour)
                                        << QStringLiteral("آخرین فعالیت: ۱٬۵۰۰ روز پیش");
}

void TestLastSeenFormat::boundaries()
{
    QFETCH(std::optional<qint64>, secondsAgo);
    QFETCH(QString, expected);

    // Ten past midnight: 59 min 59 s earlier is 23:10:01 the day before, yet must still read as
    // minutes.
    const QDateTime now(QDate(2025, 3, 21), QTime(0, 10, 0));
    std::optional<QDateTime> lastSeen;
    if (secondsAgo)
        lastSeen = now.addSecs(-*secondsAgo);
    QCOMPARE(formatLastSeen(lastSeen, now), expected);
}

QTEST_GUILESS_MAIN(TestLastSeenFormat)
#include "tst_last_seen_format.moc"
