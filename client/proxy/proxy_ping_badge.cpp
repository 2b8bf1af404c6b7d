/*
 * Turns one route's entry in the ping results into a Reading, and that Reading into the state of
 * two child widgets. setReading picks the look and goes on only if it differs from m_reading;
 * applyReading stores it and updates the badge and the ring, of which just one is shown at a time.
 */
#include "client/proxy/proxy_ping_badge.h"

#include "client/core/persian_format.h"
#include "client/ui/app_tokens.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::proxyPingBadge;

const QString kNoAnswerText = QStringLiteral("بی\u200cپاسخ");
const QString kNotMeasuredText = QStringLiteral("—");
} // namespace

ProxyPingBadge::ProxyPingBadge(QWidget *parent)
    : QWidget(parent)
    , m_badge(new StatusBadge(kNotMeasuredText, Tone::neutral, this))
    , m_ring(new LoadingSpinner(this))
{
    m_ring->setDiameter(st::ringDiameter);
    m_ring->setStrokeWidth(st::ringStroke);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    // Called directly because m_reading already holds the default look: setReading would find no
    // difference and leave the widgets unset.
    applyReading(m_reading);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString ProxyPingBadge::latencyText(int ms)
{
    return formatPersianNumber(ms) + QStringLiteral(" ms");
}

Tone ProxyPingBadge::latencyTone(int ms)
{
    // Each limit belongs to the slower band: 299 is success, 300 to 799 is warning, 800 and above
    // is danger.
    if (ms < kSlowFromMs)
        return Tone::success;
    if (ms < kVerySlowFromMs)
        return Tone::warning;
    return Tone::danger;
}

void ProxyPingBadge::setReading(const PingResults &results, const QString &key, bool runGoing)
{
    Reading reading;
    const auto entry = results.constFind(key);
    // A missing key and a key holding nullopt differ. The first has no result yet, so runGoing
    // decides between ring and dash; the second was measured without an answer.
    if (entry == results.constEnd())
        reading.look = runGoing ? Look::ring : Look::notMeasured;
    else if (const std::optional<int> &ms = entry.value())
        reading = Reading{Look::figure, *ms};
    else
        reading.look = Look::noAnswer;
    // A run notifies once per route; the other badges must stay untouched.
    if (reading != m_reading)
        applyReading(reading);
}

void ProxyPingBadge::applyReading(Reading reading)
{
    m_reading = reading;
    switch (reading.look) {
    case Look::notMeasured:
    case Look::ring:
        // The badge is reset under the ring too, so the hidden widget keeps no earlier figure.
        m_badge->setLabel(kNotMeasuredText);
        m_badge->setTone(Tone::neutral);
        m_badge->setDot(false);
        break;
    case Look::figure:
        m_badge->setLabel(latencyText(reading.ms));
        m_badge->setTone(latencyTone(reading.ms));
        m_badge->setDot(true);
        break;
    case Look::noAnswer:
        m_badge->setLabel(kNoAnswerText);
        m_badge->setTone(Tone::danger);
        m_badge->setDot(true);
        break;
    }
    const bool ring = reading.look == Look::ring;
    m_badge->setVisible(!ring);
    m_ring->setVisible(ring);
}

} // namespace tarovel
