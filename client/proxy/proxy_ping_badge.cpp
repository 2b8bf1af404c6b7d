#include "client/proxy/proxy_ping_badge.h"

#include "client/core/persian_format.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>

namespace tarovel {

namespace {
constexpr int kRingDiameter = 16;
constexpr qreal kRingStroke = 2;

const QString kNoAnswerText = QStringLiteral("بی\u200cپاسخ");
const QString kNotMeasuredText = QStringLiteral("—");
} // namespace

ProxyPingBadge::ProxyPingBadge(QWidget *parent)
    : QWidget(parent)
    , m_badge(new StatusBadge(kNotMeasuredText, Tone::neutral, this))
    , m_ring(new LoadingSpinner(this))
{
    m_ring->setDiameter(kRingDiameter);
    m_ring->setStrokeWidth(kRingStroke);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    m_ring->hide();
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString ProxyPingBadge::latencyText(int ms)
{
    return formatPersianNumber(ms) + QStringLiteral(" ms");
}

Tone ProxyPingBadge::latencyTone(int ms)
{
    if (ms < kSlowFromMs)
        return Tone::success;
    if (ms < kVerySlowFromMs)
        return Tone::warning;
    return Tone::danger;
}

void ProxyPingBadge::setReading(const PingResults &results, const QString &key, bool runGoing)
{
    const auto entry = results.constFind(key);
    m_ringShown = entry == results.constEnd() && runGoing;
    if (entry == results.constEnd()) {
        m_badge->setLabel(kNotMeasuredText);
        m_badge->setTone(Tone::neutral);
        m_badge->setDot(false);
    } else if (const std::optional<int> &ms = entry.value()) {
        m_badge->setLabel(latencyText(*ms));
        m_badge->setTone(latencyTone(*ms));
        m_badge->setDot(true);
    } else {
        m_badge->setLabel(kNoAnswerText);
        m_badge->setTone(Tone::danger);
        m_badge->setDot(true);
    }
    m_badge->setVisible(!m_ringShown);
    m_ring->setVisible(m_ringShown);
}

} // namespace tarovel
