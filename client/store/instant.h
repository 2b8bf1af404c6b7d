#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <functional>
#include <optional>

namespace tarovel {

// A point in time to the microsecond. QDateTime stops at milliseconds, and a
// presale that ends at .000500 must still be open at .000400.
struct Instant
{
    qint64 microsSinceEpoch = 0;

    static Instant fromDateTime(const QDateTime &time);
    // Local time, cut down to the millisecond at or before this instant.
    QDateTime toDateTime() const;

    friend auto operator<=>(const Instant &, const Instant &) = default;
};

// The current time, injectable so what compares against it can be tested.
using InstantClock = std::function<Instant()>;

Instant currentInstant();

// The ISO 8601 forms parseIsoDateTime reads, with a fraction of any length
// kept to the microsecond (further digits are dropped). A written zone or "Z"
// is honoured; without one the time is local. Unparsable text gives none.
std::optional<Instant> parseIsoInstant(const QString &text);

} // namespace tarovel
