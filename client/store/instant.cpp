#include "instant.h"

#include "client/core/json_reader.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tarovel {

namespace {

constexpr qint64 kMicrosPerMilli = 1000;
constexpr int kFractionDigits = 6;

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

} // namespace

Instant Instant::fromDateTime(const QDateTime &time)
{
    // QDateTime reaches far past what microseconds in 64 bits can hold; the
    // second kept in reserve leaves room for a fraction added later.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / kMicrosPerMilli - kMicrosPerMilli;
    const qint64 ms = std::clamp(time.toMSecsSinceEpoch(), -kLimit, kLimit);
    return Instant{ms * kMicrosPerMilli};
}

QDateTime Instant::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(microsSinceEpoch, kMicrosPerMilli));
}

Instant currentInstant()
{
    using namespace std::chrono;
    return Instant{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

std::optional<Instant> parseIsoInstant(const QString &text)
{
    // Qt reads fractions only to the millisecond, so the fraction is taken
    // off, the rest read by Qt (zones, local time, bare dates) and the
    // fraction added back in microseconds. [0-9]: \d would take Persian digits.
    static const QRegularExpression withFraction(QRegularExpression::anchoredPattern(
        QStringLiteral("(.*[0-9]{2}:[0-9]{2}:[0-9]{2})[.,]([0-9]+)(.*)")));
    const QRegularExpressionMatch match = withFraction.match(text);
    if (!match.hasMatch()) {
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        if (!parsed)
            return std::nullopt;
        return Instant::fromDateTime(*parsed);
    }

    const std::optional<QDateTime> whole = parseIsoDateTime(match.captured(1) + match.captured(3));
    if (!whole)
        return std::nullopt;
    const QString fraction = match.captured(2).left(kFractionDigits).leftJustified(kFractionDigits, u'0');
    return Instant{Instant::fromDateTime(*whole).microsSinceEpoch + fraction.toLongLong()};
}

} // namespace tarovel
